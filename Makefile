# The two commands a newcomer needs (see README.md): `make play` and `make test`.
# Both install what is missing first (scripts/install-deps.sh, idempotent).

JOBS ?= $(shell nproc)
# Ninja when present (the set-up script installs it); an existing build folder keeps its generator.
gen = $(if $(wildcard $(1)/CMakeCache.txt),,$(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja"))

.PHONY: play test bench deps build-release build-asan format

deps:
	@bash scripts/install-deps.sh

build-release: deps
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(call gen,build/release) >/dev/null
	@cmake --build build/release -j $(JOBS)

build-asan: deps
	@cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DBRIGHTLAKE_SANITIZE=ON -DBRIGHTLAKE_BENCH=OFF $(call gen,build/asan) >/dev/null
	@cmake --build build/asan -j $(JOBS)

play: build-release
	@bash scripts/play.sh build/release

test: build-asan
	@bash scripts/test.sh build/asan

bench: build-release
	@cmake --build build/release --target bench

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
