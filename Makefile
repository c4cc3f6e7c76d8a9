# Thin wrapper over the CMake presets.
.PHONY: run build test asan bench fuzz format tidy clean

# ctest runs as many tests at once as the machine has processors, unless
# CTEST_PARALLEL_LEVEL already says how many.
export CTEST_PARALLEL_LEVEL ?= $(shell nproc)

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

# clang-tidy with the project's .clang-tidy over every source the build
# knows, the benchmarks and fuzz targets too, one file per processor.
tidy:
	cmake --preset tidy >/dev/null
	run-clang-tidy -p build/tidy -quiet -j $$(nproc) '$(CURDIR)/(src|tests|bench|fuzz)/' \
	  >build/tidy/report.txt 2>&1 || { grep -Ev '^clang-tidy|warnings? generated' build/tidy/report.txt; exit 1; }

clean:
	rm -rf build
