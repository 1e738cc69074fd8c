# The two commands of the README: `make demo` and `make test`. Each build is a thin call to a
# preset of CMakePresets.json, in the directory that BUILD names.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DZARNE_WERROR=ON
endif

.PHONY: all build test test-portable sanitize demo bench bench-build clean deps check-deps install package

all: build
# The targets' steps run in the order written (deps before the build it serves); each build
# runs its own jobs (JOBS).
.NOTPARALLEL:

# `make deps` installs the Debian packages the build needs when they are missing (root or
# sudo): the viewer's own, and the tests' unless the build leaves them out
# (-DBUILD_TESTING=OFF). `make check-deps` installs nothing: it names the missing ones and
# the command that installs them, and stops only when a required one is missing.
DEPS_GROUPS = viewer $(if $(findstring BUILD_TESTING=OFF,$(CMAKE_FLAGS)),,tests)
deps:
	@./tools/install-deps.sh $(DEPS_GROUPS)
check-deps:
	@./tools/install-deps.sh --check $(DEPS_GROUPS)

# `make` only builds; the README's commands (`make demo`, `make test`) and `make install`
# install what is missing first.
build: check-deps
	cmake --preset default -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# With emscripten and Chromium at hand, the web page is built too, for its browser test.
test: deps build
	@if command -v emcc >/dev/null && command -v chromium >/dev/null; then \
	  $(MAKE) --no-print-directory web; fi
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The portable code that the web build runs in place of SSE2 (-DZARNE_PORTABLE=ON), tested
# on this machine: the console driver's fast path and the PNG's row packing, with only the
# tests that go through them.
PORTABLE_TARGETS = platform_console_tests picture_tests headless_png_tests zarneview
PORTABLE_TESTS = ^(Console|ConsoleDriver|ConsoleDifferential|ConsoleRandom|ConsoleCorpus|PngWriterTest|PngBinaryTest)[./]
test-portable: deps
	cmake --preset portable -B $(BUILD)-portable $(CMAKE_FLAGS)
	cmake --build $(BUILD)-portable -j $(JOBS) --target $(PORTABLE_TARGETS)
	ctest --test-dir $(BUILD)-portable --output-on-failure -j $(JOBS) -R '$(PORTABLE_TESTS)'

# The tests again under the address and undefined-behaviour sanitizers.
sanitize: deps
	cmake --preset sanitize -B $(BUILD)-sanitize $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# Builds the viewer quietly (a progress line) and runs it on a copy of the demo pack; the
# viewer's exit code is said in a sentence, not as make's error.
demo: deps
	@JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" ./tools/run-demo.sh $(BUILD)

# Installs the programs, their manual pages, bash completions, the README and the demo
# pack under PREFIX (bin/, share/man/man1/, share/bash-completion/completions/,
# share/doc/zarneview/); DESTDIR=... stages the whole tree below another directory.
PREFIX ?= /usr/local
install: deps build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, zarneview_VERSION_ARCH.deb in the repository's top: the programs
# built in $(BUILD)-package without the tests, with Debian's build flags (hardening
# included), and packed by dist/debian/make-deb.sh. `sudo apt install ./zarneview_*.deb`.
PACKAGE_BUILD = $(BUILD)-package
package:
	@./tools/install-deps.sh viewer package
	@flags=$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh) && eval "$$flags" && \
	  cmake --preset default -B $(PACKAGE_BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS) \
	    -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	./dist/debian/make-deb.sh $(PACKAGE_BUILD) .

# The benchmarks built without being run (CI builds them so that they keep compiling).
bench-build:
	@./tools/install-deps.sh viewer bench
	cmake --preset bench -B $(BUILD)-bench
	cmake --build $(BUILD)-bench -j $(JOBS)

bench: bench-build
	@./bench/run-all.sh $(BUILD)-bench

# Each fuzz target (fuzz/) for FUZZ_SECONDS on a copy of its seeds, one after another,
# built with clang and libFuzzer in $(BUILD)-fuzz.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	@./tools/install-deps.sh viewer fuzz
	cmake --preset fuzz -B $(BUILD)-fuzz $(CMAKE_FLAGS)
	cmake --build $(BUILD)-fuzz --target fuzz_targets -j $(JOBS)
	@./fuzz/run-fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# 100,000 scripted keys in the headless host; memory, descriptors and temporary files must
# not grow (bench/soak.sh). Not part of `make test`.
.PHONY: soak
soak: build
	@./bench/soak.sh $(BUILD)

# The viewer in a web page (emscripten): build-web/ holds the page, the program and the
# demo pack as a ZIP; `make web-demo` serves it on 127.0.0.1 only.
WEB ?= build-web
WEB_PORT ?= 8022
.PHONY: web web-demo
web:
	@./tools/install-deps.sh viewer web
	cmake --preset default -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target image_compiler -j $(JOBS)
	JOBS=$(JOBS) ZARNE_WEB_CMAKE_FLAGS="$(CMAKE_FLAGS)" ./tools/build-web.sh $(BUILD) $(WEB)

web-demo: web
	@echo "zarneview in a web page: http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB) $(WEB_PORT)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-portable \
	  $(BUILD)-release $(BUILD)-package $(WEB) $(WEB)-objects

# Remakes the demo pack in demo/pack (art, ZARNE.DAT, ZARNE.TRN) from demo/make_art.py and
# demo/src/ with zarnepack; the result is checked in as made.
.PHONY: demo-data
demo-data: deps
	@./tools/install-deps.sh demo
	cmake --preset default -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target zarnepack -j $(JOBS)
	@./demo/make-pack.sh $(BUILD)/tools/zarnepack/zarnepack

# The house style (.clang-format) over the C++ sources, with clang-format 14: `make format`
# rewrites the files, `make format-check` names those that differ and changes nothing.
.PHONY: format format-check
format:
	@./tools/install-deps.sh format
	@./tools/format.sh
format-check:
	@./tools/install-deps.sh format
	@./tools/format.sh --check

# A configure with each preset of CMakePresets.json whose packages are present, each in its
# own directory (build-NAME/, the default's build/).
.PHONY: presets
presets:
	@./tools/configure-presets.sh
