# Thin wrapper over the CMake presets.
.PHONY: run build test asan bench fuzz format clean

build:
	cmake --preset release >/dev/null
	cmake --build --preset release

run: build
	./build/release/callvalue

test: build
	ctest --preset release

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	./build/bench/bench/callvalue_bench

fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

format:
	find src tests bench fuzz -name '*.[ch]pp' | xargs clang-format -i

clean:
	rm -rf build
