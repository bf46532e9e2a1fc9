# The two entry points are `make run` and `make test`; both install what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ lld ccache make pkg-config openssl python3 clang-format \
	qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates \
	qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript \
	qml6-module-qttest qml6-module-qtquick-dialogs qml6-module-qtqml qml6-module-qtqml-models \
	qml6-module-qtquick-shapes fonts-material-design-icons-iconfont fonts-noto-core fonts-noto-cjk \
	xvfb xauth libgl1-mesa-dri trayer dbus-daemon \
	qt6-base-dev qt6-declarative-dev qcoro-qt6-dev \
	libboost1.81-dev libssl-dev libsqlite3-dev nlohmann-json3-dev \
	libgtest-dev libgmock-dev libicu-dev curl iproute2 \
	qt6-translations-l10n

# What only the benchmarks need: a reference server to compare with.
BENCH_PACKAGES := nginx time

.PHONY: deps bench-deps configure program build test sanitize run bench format clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends$$missing"; \
	    exit 1; \
	  fi; \
	fi

bench-deps: deps
	@missing=""; \
	for p in $(BENCH_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# Line tables are all the debug information a test failure's stack or a debugger session
# here needs; full debug information made the build folder several times larger.
RELEASE_FLAGS := -O2 -g1 -DNDEBUG

# Configures once (Ninja reruns CMake by itself when a CMakeLists changes), again when this
# file changed, and from scratch when the folder was made by another generator.
define configure_tree
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt; then \
	  echo "Removing $(1): it was configured by another generator"; rm -rf $(1); \
	fi
	@if [ ! -f $(1)/build.ninja ] || [ Makefile -nt $(1)/build.ninja ]; then \
	  cmake -S . -B $(1) -G Ninja $(2) && touch $(1)/build.ninja; \
	fi
endef

configure: deps
	$(call configure_tree,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(RELEASE_FLAGS)")

# The program alone: what `make run` needs.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target quendrel

# The program and the whole suite (the screenshot tools and benchmarks build on request).
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The suite's log goes to test.log beside the build: ctest's own Testing/Temporary/LastTest.log
# is rewritten by any other ctest in the folder, even one that only lists the tests (`ctest -N`).
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -O test.log

# The suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own. Leak reports are off: Qt's own allocations at exit make them noise.
# Warnings stay warnings there: the sanitizers' instrumentation makes g++ 12 report
# uninitialised reads that cannot happen. It covers what a peer's bytes reach (records and
# JSON, the store, the network layer, the headless peers pairing and sending to each other)
# and the interface's logic in its unit tests. The screens driven through QML, in offscreen
# windows and in the program's own window, are not built here, and the checks that run no C++
# of ours (format, qmllint, the translation generator) ran in `make test` already; so did the
# gigabyte received from curl, whose memory limit the sanitizers' shadow memory would break,
# and the network harness, whose instances are whole programs with a time limit of their own.
SANITIZE_SKIP := format_check|qmllint|i18n_generator_.*|e2e\.curl_receive|netns\..*
SANITIZE_BUILD ?= build-sanitize
sanitize: deps
	$(call configure_tree,$(SANITIZE_BUILD),-DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DQUENDREL_SANITIZE=ON -DQUENDREL_WERROR=OFF \
		-DQUENDREL_SCREEN_TESTS=OFF)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) -O test.log -E '^($(SANITIZE_SKIP))$$'

format:
	bash scripts/format.sh

run: program
	$(BUILD)/src/app/quendrel $(ARGS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bash bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
