# Thin wrapper over the CMake presets. Each target first installs the Debian
# packages it needs and does not have (tools/install_packages).
.PHONY: run build test asan bench bench-build fuzz format tidy clean

packages = tools/install_packages

# ctest runs as many tests at once as the machine has processors, unless
# CTEST_PARALLEL_LEVEL already says how many.
export CTEST_PARALLEL_LEVEL ?= $(shell nproc)

build:
	$(packages) program
	cmake --preset release >/dev/null
	cmake --build --preset release

run: build
	./build/release/callvalue

test:
	$(packages) program tests
	cmake --preset release -DCALLVALUE_TESTS=ON >/dev/null
	cmake --build --preset release
	ctest --preset release

asan:
	$(packages) program tests
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

bench-build:
	$(packages) program bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench

bench: bench-build
	./build/bench/bench/callvalue_bench

fuzz:
	$(packages) program fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

format:
	find src tests bench fuzz -name '*.[ch]pp' | xargs clang-format -i

# clang-tidy with the project's .clang-tidy over every source the build
# knows, the benchmarks and fuzz targets too, one file per processor.
tidy:
	$(packages) program tests bench tidy
	cmake --preset tidy >/dev/null
	run-clang-tidy -p build/tidy -quiet -j $$(nproc) '$(CURDIR)/(src|tests|bench|fuzz)/' \
	  >build/tidy/report.txt 2>&1 || { grep -Ev '^clang-tidy|warnings? generated' build/tidy/report.txt; exit 1; }

clean:
	rm -rf build
