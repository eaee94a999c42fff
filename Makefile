# The two commands of the README; both set up a fresh Debian machine themselves.
.PHONY: run test build deps package

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $$(nproc)

run: build
	./build/tolvo

test:
	scripts/test.sh

# A Debian package of the installed tree, in build/.
package: build
	cd build && cpack -G DEB
