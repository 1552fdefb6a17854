# The two commands of the README:
#   make run    install what is missing, build, start the program (on a
#               virtual screen without a display: SCREEN=1920x1080 picks its
#               size, VIRTUAL_DISPLAY=:57 its display)
#   make test   install what is missing, build, run every test
# and a few more for developers (test-asan, fuzz, bench).

BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps-run deps-test test-asan fuzz bench package clean

deps-run:
	@bash tools/install-deps.sh run

deps-test:
	@bash tools/install-deps.sh test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run
	@$(MAKE) --no-print-directory build BUILD=$(BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DTAVREL32_TESTS=OFF"
	@SCREEN='$(SCREEN)' VIRTUAL_DISPLAY='$(VIRTUAL_DISPLAY)' bash tools/run.sh $(BUILD)/tavrel32 $(ARGS)

test: deps-test
	@$(MAKE) --no-print-directory build BUILD=$(BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS) -DTAVREL32_TESTS=ON"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DTAVREL32_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# libFuzzer targets (clang); run one with tools/fuzz.sh NAME SECONDS.
fuzz: deps-test
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVREL32_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)

bench: deps-test
	@$(MAKE) --no-print-directory build BUILD=build-bench CMAKE_FLAGS="-DTAVREL32_BENCH=ON -DTAVREL32_TESTS=OFF -DCMAKE_BUILD_TYPE=Release"

# The Debian package tavrel32_<version>_<arch>.deb, in build-package/.
package: deps-test
	@$(MAKE) --no-print-directory build BUILD=build-package CMAKE_FLAGS="-DTAVREL32_TESTS=OFF -DCMAKE_BUILD_TYPE=Release"
	cd build-package && cpack -G DEB
	@ls -l build-package/*.deb

clean:
	rm -rf build build-asan build-fuzz build-bench build-package
