# Trackpick: the plug-in DLL for 32-bit and 64-bit shells (cross-compiled),
# its stand-ins and its tests.
#   make          build dist/ (both DLLs, a sample bbtpick.ini, INSTALL.txt, a zip)
#   make demo     run the plug-in in the stand-in shell against the stand-in player
#                 (ARCH=x64 make demo: the 64-bit shell and DLL, the 32-bit player)
#   make test     run every test: native (sanitized) and under Wine, both DLLs
#   make setup    install what is missing (Debian packages)
#   make bench    the benchmarks; make bench-ab BASE=<commit>: the playlist menu of
#                 that commit's DLLs against the work tree's, in turns
#   make mutants  a mutation pass over the plug-in, the core natively and the
#                 Win32 layer under Wine (FILES="a.cpp b.cpp": only those);
#                 not part of make test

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
# A make of its own for steps run side by side with a -j of their own (not
# the caller's job slots).
SUBMAKE := env -u MAKEFLAGS -u MFLAGS $(MAKE) --no-print-directory

.PHONY: all dist setup setup-product product product32 product64 windows windows32 windows64 native test \
	test-native test-valgrind test-wine test-wine32 test-wine64 run-wine32 run-wine64 prefix32 prefix64 wine-ready check-prefixes demo fuzz bench bench-ab mutants clean

all: dist

# Everything `make test` needs; `make`, `make dist` and `make demo` install
# only what the product and the demo need.
setup:
	@scripts/setup.sh test

setup-product:
	@scripts/setup.sh product

# The product alone (the DLL, the stand-in shell and player, the demo's
# control program), without GoogleTest, the benchmarks or the test programs.
PRODUCT32_TARGETS := bbtrackpick standin_shell standin_player demo_control
PRODUCT64_TARGETS := bbtrackpick standin_shell demo_control
CONFIGURE32 := cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
CONFIGURE64 := cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	-DTRACKPICK_PLAYER32_EXE=$(abspath $(WIN_BUILD))/standins/player/standin_player.exe

product32: setup-product
	@$(STAGE) product-win32 "built the 32-bit DLL and stand-ins ($(WIN_BUILD))" sh -c '\
		$(CONFIGURE32) && cmake --build $(WIN_BUILD) -j $(JOBS) --target $(PRODUCT32_TARGETS)'

product64: setup-product
	@$(STAGE) product-win64 "built the 64-bit DLL and stand-in shell ($(WIN64_BUILD))" sh -c '\
		$(CONFIGURE64) && cmake --build $(WIN64_BUILD) -j $(JOBS) --target $(PRODUCT64_TARGETS)'

product:
	@$(SUBMAKE) -j 2 product32 product64

# The whole trees, test programs included.
windows32: setup
	@$(STAGE) build-win32 "built the 32-bit tree ($(WIN_BUILD))" sh -c '\
		$(CONFIGURE32) && cmake --build $(WIN_BUILD) -j $(JOBS)'

# The 64-bit tree's tests drive the 32-bit tree's stand-in player, which
# is there by the time the tests run.
windows64: setup
	@$(STAGE) build-win64 "built the 64-bit tree ($(WIN64_BUILD))" sh -c '\
		$(CONFIGURE64) && cmake --build $(WIN64_BUILD) -j $(JOBS)'

windows:
	@$(SUBMAKE) -j 2 windows32 windows64

# The text files get CR LF line ends: Notepad before Windows 10 1809 shows
# an LF-only file as one line, and "Edit config..." opens bbtpick.ini there.
dist: product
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

# The native tests again without sanitizers, under valgrind: a read of bytes
# never written (which the sanitizers do not see) fails them. DWARF 4, which
# this valgrind reads whole.
PLAIN_BUILD := build/native-plain
PLAIN_TESTS := trackpick_unit_tests playlist_scan_memory_test kept_captions_test
test-valgrind: setup
	@$(STAGE) build-plain "built the native tests without sanitizers ($(PLAIN_BUILD))" sh -c '\
		cmake -S . -B $(PLAIN_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
			-DTRACKPICK_SANITIZE=OFF -DCMAKE_C_FLAGS=-gdwarf-4 -DCMAKE_CXX_FLAGS=-gdwarf-4 && \
		cmake --build $(PLAIN_BUILD) -j $(JOBS) --target $(PLAIN_TESTS)'
	@$(STAGE) test-valgrind "ran the native tests under valgrind" sh -c '\
		for t in $(PLAIN_TESTS); do \
			valgrind --quiet --error-exitcode=1 --leak-check=no $(PLAIN_BUILD)/tests/unit/$$t || exit 1; done'

# Each Wine test runs in a session of its own, with its own registry,
# display and wineserver and its tree's prefix's system folders shared
# (TRACKPICK_WINE_ISOLATE=1), so the tests of a tree run side by side, and
# so do the two trees. Afterwards the shared folders are checked against the
# manifests made with the prefixes: no test may have written into them.
prefix32:
	@$(STAGE) prefix-win32 "made the 32-bit Wine prefix (build/wineprefix)" scripts/wine-prefix.sh

prefix64:
	@TRACKPICK_ARCH=x64 $(STAGE) prefix-win64 "made the 64-bit Wine prefix (build/wineprefix64)" scripts/wine-prefix.sh

run-wine32:
	@TRACKPICK_WINE_ISOLATE=1 $(STAGE) test-wine32 "ran the 32-bit DLL's tests under Wine" \
		ctest --test-dir $(WIN_BUILD) -j $(JOBS) --output-on-failure --timeout 300

run-wine64:
	@TRACKPICK_ARCH=x64 TRACKPICK_WINE_ISOLATE=1 $(STAGE) test-wine64 "ran the 64-bit DLL's tests under Wine" \
		ctest --test-dir $(WIN64_BUILD) -j $(JOBS) --output-on-failure --timeout 300

check-prefixes:
	@$(STAGE) check-prefixes "checked the prefixes' shared folders against their manifests" sh -c '\
		scripts/wine-prefix.sh --check && TRACKPICK_ARCH=x64 scripts/wine-prefix.sh --check'

# The Windows trees and the prefixes are made side by side; dist/ after
# them, when the trees already hold the product.
wine-ready: setup
	@$(SUBMAKE) -j 4 windows32 windows64 prefix32 prefix64
	@$(MAKE) --no-print-directory dist

test-wine32: wine-ready
	@$(MAKE) --no-print-directory run-wine32

test-wine64: wine-ready
	@$(MAKE) --no-print-directory run-wine64

# Both trees at once; the prefixes are checked even when a test failed.
test-wine: wine-ready
	@status=0; $(SUBMAKE) -j 2 run-wine32 run-wine64 || status=$$?; \
		$(MAKE) --no-print-directory check-prefixes || status=1; exit $$status

test: setup
	@$(SUBMAKE) -j 3 test-native test-valgrind test-wine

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

# The playlist menu of BASE's DLLs against the work tree's, builds taking
# turns: make bench-ab BASE=<commit> [AB_ROUNDS=10] [AB_SIZES=1000,5000,40000]
# [AB_SETTINGS=ReadPlaylistOnce=1,Captions=1] (both DLLs' bbtpick.ini; none by default)
AB_ROUNDS ?= 10
AB_SIZES ?= 1000,5000
AB_SETTINGS ?=
bench-ab: setup
	@$(SUBMAKE) windows
	@scripts/bench-ab.sh "$(BASE)" --rounds $(AB_ROUNDS) --sizes $(AB_SIZES) $(if $(AB_SETTINGS),--settings $(AB_SETTINGS))

# One small fault at a time, each built and judged by the tests of its
# layer; prints the survivors (docs/testing.md). MUTANT_JOBS=N sets the
# workers (the script's default otherwise).
MUTANT_JOBS ?=
mutants: setup prefix32
	@scripts/mutants.py $(if $(MUTANT_JOBS),--jobs $(MUTANT_JOBS)) $(FILES)

clean:
	rm -rf build dist
