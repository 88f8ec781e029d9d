# Trackpick: the plug-in DLL for 32-bit and 64-bit shells (cross-compiled),
# its stand-ins and its tests.
#   make          build dist/ (both DLLs, a sample bbtpick.ini, INSTALL.txt, a zip)
#   make demo     run the plug-in in the stand-in shell against the stand-in player
#                 (ARCH=x64 make demo: the 64-bit shell and DLL, the 32-bit player)
#   make test     run every test: native (sanitized) and under Wine, both DLLs
#   make setup    install what is missing (Debian packages)

#   V=1 make ...  show every command's output (by default each stage prints
#                 one line and keeps its output in build/logs/)

JOBS ?= $(shell nproc)
WIN_BUILD := build/win
WIN64_BUILD := build/win64
NATIVE_BUILD := build/native
BENCH_BUILD := build/bench
VERSION := $(shell sed -n 's/^\#define TRACKPICK_VERSION "\(.*\)"/\1/p' plugin/identity.h)
ZIP := bbtrackpick-$(VERSION).zip
STAGE := scripts/stage.sh

.PHONY: all dist setup windows windows32 windows64 native test test-native test-wine test-wine32 test-wine64 \
	run-wine32 run-wine64 demo fuzz bench clean

all: dist

setup:
	@scripts/setup.sh

windows32: setup
	@$(STAGE) build-win32 "built the 32-bit tree ($(WIN_BUILD))" sh -c '\
		cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release && \
		cmake --build $(WIN_BUILD) -j $(JOBS)'

# The 64-bit tree's tests drive the 32-bit tree's stand-in player.
windows64: setup windows32
	@$(STAGE) build-win64 "built the 64-bit tree ($(WIN64_BUILD))" sh -c '\
		cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
			-DTRACKPICK_PLAYER32_EXE=$(abspath $(WIN_BUILD))/standins/player/standin_player.exe && \
		cmake --build $(WIN64_BUILD) -j $(JOBS)'

windows: windows32 windows64

# The text files get CR LF line ends: Notepad before Windows 10 1809 shows
# an LF-only file as one line, and "Edit config..." opens bbtpick.ini there.
dist: windows
	@rm -rf dist && mkdir -p dist/x64
	@cp $(WIN_BUILD)/bbtrackpick.dll dist/
	@cp $(WIN64_BUILD)/bbtrackpick.dll dist/x64/
	@for f in bbtpick.ini INSTALL.txt; do sed 's/\r*$$/\r/' packaging/$$f > dist/$$f; done
	@cd dist && zip -q -X $(ZIP) bbtrackpick.dll x64/bbtrackpick.dll bbtpick.ini INSTALL.txt
	@echo "dist/: bbtrackpick.dll (32-bit, $$(stat -c %s dist/bbtrackpick.dll) bytes)," \
		"x64/bbtrackpick.dll (64-bit, $$(stat -c %s dist/x64/bbtrackpick.dll) bytes)," \
		"bbtpick.ini, INSTALL.txt, $(ZIP)"

native: setup
	@$(STAGE) build-native "built the native tree with sanitizers ($(NATIVE_BUILD))" sh -c '\
		cmake -S . -B $(NATIVE_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug && \
		cmake --build $(NATIVE_BUILD) -j $(JOBS)'

test-native: native
	@$(STAGE) test-native "ran the native tests" ctest --test-dir $(NATIVE_BUILD) -j $(JOBS) --output-on-failure

# Each Wine test runs in its own copy of its tree's prefix, with its own
# display and wineserver (TRACKPICK_WINE_ISOLATE=1), so the tests of a tree
# run side by side, and so do the two trees.
run-wine32:
	@$(STAGE) prefix-win32 "made the 32-bit Wine prefix (build/wineprefix)" scripts/wine-prefix.sh
	@TRACKPICK_WINE_ISOLATE=1 $(STAGE) test-wine32 "ran the 32-bit DLL's tests under Wine" \
		ctest --test-dir $(WIN_BUILD) -j $(JOBS) --output-on-failure --timeout 300

run-wine64:
	@TRACKPICK_ARCH=x64 $(STAGE) prefix-win64 "made the 64-bit Wine prefix (build/wineprefix64)" scripts/wine-prefix.sh
	@TRACKPICK_ARCH=x64 TRACKPICK_WINE_ISOLATE=1 $(STAGE) test-wine64 "ran the 64-bit DLL's tests under Wine" \
		ctest --test-dir $(WIN64_BUILD) -j $(JOBS) --output-on-failure --timeout 300

test-wine32: dist
	@$(MAKE) --no-print-directory run-wine32

test-wine64: dist
	@$(MAKE) --no-print-directory run-wine64

test-wine: dist
	@$(MAKE) --no-print-directory -j 2 run-wine32 run-wine64

test: test-native test-wine

ARCH ?= x86
demo: dist
	@TRACKPICK_ARCH=$(ARCH) scripts/demo.sh

FUZZ_SECONDS ?= 60

fuzz: native
	@scripts/fuzz.sh $(FUZZ_SECONDS) $(NATIVE_BUILD)

bench: setup dist
	@$(STAGE) build-bench "built the benchmark tree ($(BENCH_BUILD))" sh -c '\
		cmake -S . -B $(BENCH_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DTRACKPICK_SANITIZE=OFF && \
		cmake --build $(BENCH_BUILD) -j $(JOBS)'

	@scripts/bench.sh $(BENCH_BUILD)

clean:
	rm -rf build dist
