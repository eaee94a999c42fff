#include "platform/Application.h"

#include "platform/Error.h"

#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EError& e) {
        event->ignore();
        ShowError(e.message());
    } catch (const std::exception& e) {
        event->ignore();
        ShowError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TApplication::ShowError(const QString& message)
{
    const QString text = AddFullStop(message);
    if (reporter_) {
        reporter_(title_, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString AddFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
