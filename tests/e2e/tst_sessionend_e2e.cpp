// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/FileReplace.h"
#include "tests/support/E2E.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QtTest>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace E2E;

// The end of the desktop session: the session manager's Die (with or without a
// SaveYourself before it), or the signals that end a session's programs. The
// clock saves when asked to, shows nothing and ends within the lock's wait, a
// refused save reported on standard error; a user's close still keeps it open.
class TestSessionEndE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endOfSessionSavesAndEnds_data();
    void endOfSessionSavesAndEnds();
    void checkpointLeavesTheClockRunning();
    void inheritedIgnoreStands_data();
    void inheritedIgnoreStands();
    void endDuringASaveTheDiskHolds();
    void cleanupTestCase();
};

namespace {

// A session manager of the test's own: listens on ICE, takes clients, and sends
// them SaveYourself and Die on the test's word.
class SessionManager : public QObject
{
public:
    struct Client
    {
        SmsConn conn = nullptr;
        IceConn ice = nullptr;
        QSocketNotifier* notifier = nullptr;
        bool registered = false;
        int savesDone = 0;
        QList<bool> saveSuccesses; // each SaveYourselfDone's flag
        bool closed = false;
        QStringList properties;
        QHash<QString, QList<QByteArray>> values; // each property's values as sent
    };

    bool listen()
    {
        char error[256] = {};
        if (!SmsInitialize("tolvo-test", "1.0", newClient, this, acceptAnyHost, int(sizeof error),
                           error)) {
            qWarning("SmsInitialize: %s", error);
            return false;
        }
        IceSetIOErrorHandler(ignoreIoError);
        if (!IceListenForConnections(&count_, &listeners_, int(sizeof error), error)) {
            qWarning("IceListenForConnections: %s", error);
            return false;
        }
        for (int i = 0; i < count_; ++i) {
            IceSetHostBasedAuthProc(listeners_[i], acceptAnyHost);
            auto* n = new QSocketNotifier(IceGetListenConnectionNumber(listeners_[i]),
                                          QSocketNotifier::Read, this);
            const IceListenObj listener = listeners_[i];
            connect(n, &QSocketNotifier::activated, this, [this, listener] { accept(listener); });
        }
        char* ids = IceComposeNetworkIdList(count_, listeners_);
        address_ = ids;
        std::free(ids);
        return true;
    }

    ~SessionManager() override
    {
        for (const auto& c : clients_)
            if (!c->closed)
                SmsCleanUp(c->conn);
        for (IceConn ice : open_) {
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
        }
        if (listeners_)
            IceFreeListenObjs(count_, listeners_);
    }

    QByteArray address() const { return address_; }
    const std::vector<std::unique_ptr<Client>>& clients() const { return clients_; }
    Client* registeredClient() const
    {
        for (const auto& c : clients_)
            if (c->registered && !c->closed)
                return c.get();
        return nullptr;
    }
    int registrations() const
    {
        int n = 0;
        for (const auto& c : clients_)
            n += c->registered;
        return n;
    }
    // Past clients' records; each one's session is cleaned up once it has gone.
    void forget()
    {
        // A clock just ended may not have been seen to go yet; one still there
        // stays on the list.
        (void)QTest::qWaitFor(
            [this] {
                return std::all_of(clients_.begin(), clients_.end(),
                                   [](const std::unique_ptr<Client>& c) { return c->closed; });
            },
            2000);
        std::erase_if(clients_, [](const std::unique_ptr<Client>& c) { return c->closed; });
    }

    static void saveYourself(Client& c, bool shutdown)
    {
        SmsSaveYourself(c.conn, SmSaveBoth, shutdown, SmInteractStyleAny, False);
    }
    static void die(Client& c) { SmsDie(c.conn); }

private:
    // Any local client is let in: the test's clock has no ICE authority entry.
    static Bool acceptAnyHost(char*) { return True; }
    static void ignoreIoError(IceConn) {}

    void accept(IceListenObj listener)
    {
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(listener, &status);
        if (!ice)
            return;
        IceConnectStatus state;
        while ((state = IceConnectionStatus(ice)) == IceConnectPending)
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                break;
        if (state != IceConnectAccepted) {
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
            return;
        }
        auto* n = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this, ice, n] {
            if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                n->setEnabled(false);
                // A client gone without closing its session first.
                for (const auto& c : clients_)
                    if (c->ice == ice && !c->closed) {
                        c->closed = true;
                        SmsCleanUp(c->conn);
                    }
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
                open_.removeOne(ice);
            }
        });
        open_.append(ice);
    }

    static Client* client(SmPointer data) { return static_cast<Client*>(data); }

    static Status newClient(SmsConn conn, SmPointer managerData, unsigned long* mask,
                            SmsCallbacks* cb, char**)
    {
        auto* self = static_cast<SessionManager*>(managerData);
        self->clients_.push_back(std::make_unique<Client>());
        Client* c = self->clients_.back().get();
        c->conn = conn;
        c->ice = SmsGetIceConnection(conn);
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
                SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        cb->register_client = {registerClient, c};
        cb->interact_request = {[](SmsConn, SmPointer, int) {}, c};
        cb->interact_done = {[](SmsConn, SmPointer, Bool) {}, c};
        cb->save_yourself_request = {[](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, c};
        cb->save_yourself_phase2_request = {[](SmsConn, SmPointer) {}, c};
        cb->save_yourself_done = {[](SmsConn, SmPointer d, Bool success) {
                                      client(d)->saveSuccesses.append(success != False);
                                      ++client(d)->savesDone;
                                  },
                                  c};
        cb->close_connection = {closeConnection, c};
        cb->set_properties = {setProperties, c};
        cb->delete_properties = {[](SmsConn, SmPointer, int n, char** names) {
                                     for (int i = 0; i < n; ++i)
                                         std::free(names[i]);
                                     std::free(names);
                                 },
                                 c};
        cb->get_properties = {
            [](SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }, c};
        return 1;
    }

    static Status registerClient(SmsConn conn, SmPointer data, char* previousId)
    {
        std::free(previousId);
        char* id = SmsGenerateClientID(conn);
        static char fallback[] = "1tolvo-test";
        SmsRegisterClientReply(conn, id ? id : fallback);
        std::free(id);
        client(data)->registered = true;
        return 1;
    }

    static void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
    {
        SmFreeReasons(count, reasons);
        client(data)->closed = true;
        // The ICE connection is closed when its socket is: its notifier sees that.
        SmsCleanUp(conn);
    }

    static void setProperties(SmsConn, SmPointer data, int count, SmProp** props)
    {
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromLatin1(props[i]->name);
            client(data)->properties.append(name);
            QList<QByteArray> values;
            for (int v = 0; v < props[i]->num_vals; ++v)
                values.append(QByteArray(static_cast<const char*>(props[i]->vals[v].value),
                                         props[i]->vals[v].length));
            client(data)->values.insert(name, values);
            SmFreeProperty(props[i]);
        }
        std::free(props);
    }

    int count_ = 0;
    IceListenObj* listeners_ = nullptr;
    QByteArray address_;
    std::vector<std::unique_ptr<Client>> clients_;
    QList<IceConn> open_; // accepted connections not yet closed
};

SessionManager* manager = nullptr;

// Holds the settings file's lock, as another copy stuck in a save would.
class LockHolder
{
public:
    explicit LockHolder(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~LockHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

} // namespace

void TestSessionEndE2E::initTestCase()
{
    // A client gone mid-message is no reason to end the test.
    std::signal(SIGPIPE, SIG_IGN);
    manager = new SessionManager;
    QVERIFY(manager->listen());
    qInfo("session manager at %s", manager->address().constData());
}

void TestSessionEndE2E::endOfSessionSavesAndEnds_data()
{
    QTest::addColumn<QString>("ending");
    // "saving", "not asked" (SaveOnExit=0), "refused", "lock held" or "disk stalled"
    QTest::addColumn<QString>("file");
    // "read" by the test; "unread pipe", whose reader has gone, as a session's log
    // may be by then; "closed", a clock started without one (2>&-)
    QTest::addColumn<QString>("standardError");
    for (const char* ending : {"SaveYourself then Die", "Die alone", "SIGTERM", "SIGHUP", "SIGINT"})
        for (const char* file : {"saving", "refused"})
            QTest::addRow("%s, %s", ending, file) << ending << file << "read";
    for (const char* ending : {"Die alone", "SIGTERM", "SIGHUP"})
        QTest::addRow("%s, not asked to save", ending) << ending << "not asked"
                                                       << "read";
    QTest::newRow("Die alone, lock held") << "Die alone"
                                          << "lock held"
                                          << "read";
    QTest::newRow("SIGTERM, lock held") << "SIGTERM"
                                        << "lock held"
                                        << "read";
    // A disk that takes longer than the lock's bound to sync the new file.
    QTest::newRow("Die alone, disk stalled") << "Die alone"
                                             << "disk stalled"
                                             << "read";
    QTest::newRow("SIGTERM, disk stalled") << "SIGTERM"
                                           << "disk stalled"
                                           << "read";
    QTest::newRow("Die alone, refused, nobody reads standard error") << "Die alone"
                                                                     << "refused"
                                                                     << "unread pipe";
    QTest::newRow("SIGTERM, refused, nobody reads standard error") << "SIGTERM"
                                                                   << "refused"
                                                                   << "unread pipe";
    QTest::newRow("SIGTERM, saving, no standard error") << "SIGTERM"
                                                        << "saving"
                                                        << "closed";
    QTest::newRow("SIGTERM, refused, no standard error") << "SIGTERM"
                                                         << "refused"
                                                         << "closed";
}

void TestSessionEndE2E::endOfSessionSavesAndEnds()
{
    QFETCH(QString, ending);
    QFETCH(QString, file);
    QFETCH(QString, standardError);
    const bool nobodyReads = standardError != "read";
    using FileFaults::Fault;
    const bool bySessionManager = !ending.startsWith("SIG");
    manager->forget();
    TempConfig config;
    const QByteArray old = file == "not asked"
                               ? "; mine\n[Properties]\nSaveOnExit=0\nMainColor=255\n"
                               : "; mine\n[Properties]\nSaveOnExit=1\nMainColor=255\n";
    config.writeIni(old);
    Clock clock(config.folder());
    int unread = -1; // the write end of a pipe whose read end is closed
    QTemporaryDir runtime;
    if (standardError == "closed") {
        // Qt warns of a missing runtime folder once its X connection is open:
        // a line to write at start, wherever standard error has gone.
        clock.environment().remove("XDG_RUNTIME_DIR");
        clock.setChildSetup([] { ::close(STDERR_FILENO); });
    } else if (standardError == "unread pipe") {
        // A start that has nothing to say, so that the first line written is the
        // end's: Qt warns of a missing runtime folder.
        QVERIFY(runtime.isValid());
        clock.environment().insert("XDG_RUNTIME_DIR", runtime.path());
        int ends[2];
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        ::close(ends[0]);
        unread = ends[1];
        clock.setChildSetup([unread] {
            // As a program of the session starts: SIGPIPE at its default.
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(unread, STDERR_FILENO);
        });
    }
    QTemporaryDir iceAuth;
    QVERIFY(iceAuth.isValid());
    clock.environment().insert("ICEAUTHORITY", iceAuth.filePath("ICEauthority"));
    if (bySessionManager)
        clock.environment().insert("SESSION_MANAGER", manager->address());
    else
        clock.environment().remove("SESSION_MANAGER");
    FileFaults::Injector injector;
    if (file == "disk stalled" ||
        (file == "refused" &&
         FileFaults::Refusal::needsInjector(Fault::ImmutableFolder, config.folder(), false)))
        injector.addTo(clock.environment());
    // The clock registers before its window is shown, and waits for the answer.
    QVERIFY(clock.start());
    if (unread >= 0)
        ::close(unread);
    if (bySessionManager)
        QTRY_VERIFY_WITH_TIMEOUT(manager->registeredClient(), 10000);
    const auto w = clock.waitForWindow(QStringLiteral("Tolvo Clock"));
    QVERIFY(w);
    if (bySessionManager) {
        // The clock is the one client: Qt's own client is not there to answer Die
        // by closing the windows.
        QCOMPARE(manager->registrations(), 1);
    }
    SessionManager::Client* client = manager->registeredClient();

    std::optional<FileFaults::Refusal> refusal;
    std::optional<LockHolder> lock;
    if (file == "refused") {
        refusal.emplace(Fault::ImmutableFolder, config.folder(), false, injector);
        if (refusal->means().isEmpty())
            QSKIP("no means to make the folder immutable here");
        qInfo("made by %s", qPrintable(refusal->means()));
        QVERIFY(refusal->ok());
    } else if (file == "lock held") {
        lock.emplace(config.iniPath() + ".lock");
        QVERIFY(lock->held());
    } else if (file == "disk stalled") {
        QVERIFY(injector.refuse(QStringLiteral("stall-fsync"), config.folder()));
    }
    const QStringList before = FileFaults::entries(config.folder());

    QElapsedTimer took;
    took.start();
    if (ending == "SaveYourself then Die") {
        SessionManager::saveYourself(*client, true);
        QTRY_COMPARE_WITH_TIMEOUT(client->savesDone, 1, 5000);
        // A failed save would make the session manager stop or warn the logout.
        QCOMPARE(client->saveSuccesses, QList<bool>{true});
        QVERIFY(clock.isRunning());
        took.start();
        SessionManager::die(*client);
    } else if (ending == "Die alone") {
        SessionManager::die(*client);
    } else {
        clock.signal(ending == "SIGTERM" ? SIGTERM : ending == "SIGHUP" ? SIGHUP : SIGINT);
    }
    // Nothing shown on the way out, and out within the lock's wait and the time a
    // program takes to end.
    const qint64 bound = FileIO::LockWait.count() + 2000;
    while (clock.isRunning() && took.elapsed() < bound + 3000) {
        QVERIFY2(!clock.errorBox(*w), "an error box at the end of the session");
        clock.waitForExit(20); // the session manager's messages are read meanwhile
        QCoreApplication::processEvents();
    }
    QVERIFY2(!clock.isRunning(), "the clock did not end");
    qInfo("ended %lld ms after the end of the session", qint64(took.elapsed()));
    QVERIFY2(took.elapsed() < bound, qPrintable(QString::number(took.elapsed())));
    const QByteArray errors = clock.errors();
    QVERIFY2(!clock.crashed(), qPrintable(QStringLiteral("ended by signal %1: %2")
                                              .arg(clock.exitCode())
                                              .arg(QString::fromLocal8Bit(errors))));
    if (client) {
        // What the session manager needs to start the clock again.
        for (const char* required : {SmProgram, SmRestartCommand, SmCloneCommand, SmUserID})
            QVERIFY2(client->properties.contains(QLatin1String(required)), required);
        // Started again at the next login only if it runs at the end of this
        // session: a clock the user closed stays closed.
        QCOMPARE(client->values.value(SmRestartStyleHint),
                 QList<QByteArray>{QByteArray(1, char(SmRestartIfRunning))});
        const QByteArray program =
            QFile::encodeName(QFileInfo(qEnvironmentVariable("TOLVO_BINARY")).canonicalFilePath());
        QCOMPARE(client->values.value(SmRestartCommand), QList<QByteArray>{program});
    }
    if (file == "not asked") {
        QCOMPARE(clock.exitCode(), 0);
        QVERIFY2(!errors.contains("Unable to write"), errors.constData());
        QCOMPARE(config.readIni(), old);
        QCOMPARE(FileFaults::entries(config.folder()), before);
    } else if (file == "saving") {
        QCOMPARE(clock.exitCode(), 0);
        QVERIFY2(!errors.contains("Unable to write"), errors.constData());
        const QByteArray saved = config.readIni();
        QVERIFY(saved.startsWith("; mine\n[Properties]\nSaveOnExit=1\nMainColor=255\n"));
        QVERIFY(saved.contains("\nLeft=1\n"));
        QVERIFY(saved.contains("\n[Application]\nProgramName=Tolvo.exe\n"));
    } else {
        QCOMPARE(clock.exitCode(), 1);
        // With nobody reading, the line is lost; the exit status still tells.
        if (!nobodyReads)
            QVERIFY2(errors.contains("tolvo: Unable to write to Tolvo.ini"), errors.constData());
        QCOMPARE(config.readIni(), old);
        // A save given up on while the disk holds it may leave its temporary file,
        // which the next save removes.
        if (file == "disk stalled")
            return;
        QStringList after = FileFaults::entries(config.folder());
        after.removeAll("Tolvo.ini.lock");
        QStringList was = before;
        was.removeAll("Tolvo.ini.lock");
        QCOMPARE(after, was);
    }
}

// A SaveYourself that is no shutdown (a checkpoint), and a shutdown the session
// manager takes back, leave the clock running and the file as it was.
void TestSessionEndE2E::checkpointLeavesTheClockRunning()
{
    manager->forget();
    TempConfig config;
    const QByteArray old = "[Properties]\nSaveOnExit=1\n";
    config.writeIni(old);
    Clock clock(config.folder());
    QTemporaryDir iceAuth;
    QVERIFY(iceAuth.isValid());
    clock.environment().insert("ICEAUTHORITY", iceAuth.filePath("ICEauthority"));
    clock.environment().insert("SESSION_MANAGER", manager->address());
    QVERIFY(clock.start());
    QTRY_VERIFY_WITH_TIMEOUT(manager->registeredClient(), 10000);
    const auto w = clock.waitForWindow(QStringLiteral("Tolvo Clock"));
    QVERIFY(w);
    SessionManager::Client* c = manager->registeredClient();
    SessionManager::saveYourself(*c, false);
    QTRY_COMPARE_WITH_TIMEOUT(c->savesDone, 1, 5000);
    SessionManager::saveYourself(*c, true);
    QTRY_COMPARE_WITH_TIMEOUT(c->savesDone, 2, 5000);
    QCOMPARE(c->saveSuccesses, (QList<bool>{true, true}));
    SmsShutdownCancelled(c->conn);
    QTest::qWait(500);
    QVERIFY(clock.isRunning());
    QVERIFY(!clock.errorBox(*w));
    QCOMPARE(config.readIni(), old);
    // The user's close saves as ever.
    closeByWindowManager(w->id);
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY(config.readIni().contains("\nLeft=1\n"));
}

// The session ends while the user's own save (Exit with "Save Settings On Exit")
// waits on a disk that does not answer: the clock still ends within the lock's
// bound, without spinning in the waiting save, and the file is as it was.
void TestSessionEndE2E::inheritedIgnoreStands_data()
{
    QTest::addColumn<int>("ignored"); // the signal the clock is started ignoring
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("ends");
    // nohup starts its program with the hangup ignored; a shell's background job
    // and `(trap '' INT; exec tolvo) &` with the interrupt ignored.
    QTest::newRow("nohup, SIGHUP") << SIGHUP << SIGHUP << false;
    QTest::newRow("SIGINT ignored, SIGINT") << SIGINT << SIGINT << false;
    // Only the signal ignored is kept from the clock; SIGTERM is the session's.
    QTest::newRow("nohup, SIGINT") << SIGHUP << SIGINT << true;
    QTest::newRow("SIGTERM ignored, SIGTERM") << SIGTERM << SIGTERM << true;
}

// A SIGHUP or SIGINT the clock was started ignoring leaves it ticking and its file
// untouched; SIGTERM ends it and saves whatever it inherited.
void TestSessionEndE2E::inheritedIgnoreStands()
{
    QFETCH(int, ignored);
    QFETCH(int, sent);
    QFETCH(bool, ends);
    TempConfig config;
    const QByteArray old = "; mine\n[Properties]\nSaveOnExit=1\nMainColor=255\n";
    config.writeIni(old);
    Clock clock(config.folder());
    clock.environment().remove("SESSION_MANAGER");
    clock.setChildSetup([ignored] { ::signal(ignored, SIG_IGN); });
    const auto w = clock.open();
    QVERIFY(w);
    const QStringList before = FileFaults::entries(config.folder());
    clock.signal(sent);
    if (ends) {
        QVERIFY2(clock.waitForExit(int(FileIO::LockWait.count()) + 2000), "the clock did not end");
        QVERIFY(!clock.crashed());
        QCOMPARE(clock.exitCode(), 0);
        QVERIFY(config.readIni().contains("\nLeft=1\n"));
        return;
    }
    // Ticking on for two seconds after the signal: a taken signal would have
    // ended it within milliseconds.
    const QString stood = clock.expectPictureChangesEachSecond(*w, 2);
    QVERIFY2(!clock.waitForExit(0), "the clock ended on a signal it was started ignoring");
    QVERIFY2(stood.isEmpty(), qPrintable(stood));
    QCOMPARE(config.readIni(), old);
    QCOMPARE(FileFaults::entries(config.folder()), before);
    QVERIFY(!clock.errorBox(*w));
    // The user's close still saves.
    closeByWindowManager(w->id);
    QVERIFY(clock.waitForExit(10000));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY(config.readIni().contains("\nLeft=1\n"));
}

void TestSessionEndE2E::endDuringASaveTheDiskHolds()
{
    TempConfig config;
    const QByteArray old = "[Properties]\nSaveOnExit=1\nMainColor=255\n";
    config.writeIni(old);
    Clock clock(config.folder());
    clock.environment().remove("SESSION_MANAGER");
    FileFaults::Injector injector;
    injector.addTo(clock.environment());
    QVERIFY(clock.start());
    const auto w = clock.waitForWindow(QStringLiteral("Tolvo Clock"));
    QVERIFY(w);
    QVERIFY(injector.refuse(QStringLiteral("stall-fsync"), config.folder()));
    closeByWindowManager(w->id);
    // The close's save has reached the disk when its temporary file is there.
    QTRY_VERIFY2_WITH_TIMEOUT(FileFaults::entries(config.folder()).size() > 2,
                              "the close's save did not begin", 10000);
    QVERIFY(clock.isRunning());
    QElapsedTimer took;
    took.start();
    clock.signal(SIGTERM);
    const qint64 bound = FileIO::LockWait.count() + 2000;
    const bool ended = clock.waitForExit(int(bound));
    QVERIFY(injector.clear());
    QVERIFY2(ended, "the clock did not end while its own save waited on the disk");
    qInfo("ended %lld ms after SIGTERM", qint64(took.elapsed()));
    QCOMPARE(clock.exitCode(), 1);
    QVERIFY2(clock.errors().contains("tolvo: Unable to write to Tolvo.ini"),
             clock.errors().constData());
    QCOMPARE(config.readIni(), old);
}

void TestSessionEndE2E::cleanupTestCase()
{
    manager->forget();
    delete manager;
    manager = nullptr;
}

QTEST_MAIN(TestSessionEndE2E)

#include "tst_sessionend_e2e.moc"
