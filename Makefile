# The two commands a new machine needs: `make test` and `make demo`.
BUILD    ?= build
JOBS     ?= $(shell nproc)
GENERATOR = -G Ninja

.PHONY: all bootstrap release test test-release test-asan test-tsan demo bench format install clean

all: release

bootstrap:
	@scripts/bootstrap

release: bootstrap
	cmake -S . -B $(BUILD)/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release -j $(JOBS)

test-release: release
	ctest --test-dir $(BUILD)/release --output-on-failure -j $(JOBS)

# Address + undefined-behaviour sanitizers over every test that runs in-process.
test-asan: bootstrap
	cmake -S . -B $(BUILD)/asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DLUMIPANE_SANITIZE=address -DLUMIPANE_BENCH=OFF
	cmake --build $(BUILD)/asan -j $(JOBS)
	ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS) -LE no-asan

# Thread sanitizer over the tests labelled "tsan" (the concurrency stress tests).
test-tsan: bootstrap
	cmake -S . -B $(BUILD)/tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIPANE_SANITIZE=thread -DLUMIPANE_BENCH=OFF
	cmake --build $(BUILD)/tsan -j $(JOBS)
	ctest --test-dir $(BUILD)/tsan --output-on-failure -j $(JOBS) -L tsan

# Release last, so the closing summary covers every test.
test: test-tsan test-asan test-release

# Builds the demo song from tools/lumipane-play/demo/ with dotreel and plays it.
demo: release
	sh tools/lumipane-play/demo/play-demo.sh $(BUILD)/release

bench: release
	@for b in $(BUILD)/release/bin/bench_*; do echo "== $$b"; $$b; done

install: release
	cmake --install $(BUILD)/release

format:
	@find plugin framework tools tests bench -name '*.cpp' -o -name '*.h' -o -name '*.hpp' 2>/dev/null \
	  | xargs -r clang-format -i

clean:
	rm -rf $(BUILD)
