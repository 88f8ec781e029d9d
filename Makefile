# Trackpick: the plug-in DLL (cross-compiled), its stand-ins and its tests.
#   make          build dist/ (the DLL, a sample bbtpick.ini, INSTALL.txt, a zip)
#   make demo     run the plug-in in the stand-in shell against the stand-in player
#   make test     run every test: native (sanitized) and under Wine
#   make setup    install what is missing (Debian packages)

JOBS ?= $(shell nproc)
WIN_BUILD := build/win
NATIVE_BUILD := build/native
BENCH_BUILD := build/bench
VERSION := $(shell sed -n 's/^\#define TRACKPICK_VERSION "\(.*\)"/\1/p' plugin/identity.h)

.PHONY: all dist setup windows native test test-native test-wine demo fuzz bench clean

all: dist

setup:
	@scripts/setup.sh

windows: setup
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)

dist: windows
	@rm -rf dist && mkdir -p dist
	@cp $(WIN_BUILD)/bbtrackpick.dll packaging/bbtpick.ini packaging/INSTALL.txt dist/
	@cd dist && zip -q -X bbtrackpick-$(VERSION).zip bbtrackpick.dll bbtpick.ini INSTALL.txt
	@echo "dist/: bbtrackpick.dll bbtpick.ini INSTALL.txt bbtrackpick-$(VERSION).zip"

native: setup
	@cmake -S . -B $(NATIVE_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(NATIVE_BUILD) -j $(JOBS)

test-native: native
	@ctest --test-dir $(NATIVE_BUILD) -j $(JOBS) --output-on-failure

test-wine: dist
	@scripts/wine-session.sh ctest --test-dir $(WIN_BUILD) -j $(JOBS) --output-on-failure --timeout 300

test: test-native test-wine

demo: dist
	@scripts/demo.sh

FUZZ_SECONDS ?= 60

fuzz: native
	@scripts/fuzz.sh $(FUZZ_SECONDS) $(NATIVE_BUILD)

bench: setup dist
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTRACKPICK_SANITIZE=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/bench.sh $(BENCH_BUILD)

clean:
	rm -rf build dist
