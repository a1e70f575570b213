orvanta_benchmark(formula_bench ${CMAKE_CURRENT_LIST_DIR}/FormulaBench.cpp DEPS orvanta_engine)
# The closes and the engine's times go next to the benchmark for bench/peer-pandas.py.
target_compile_definitions(formula_bench PRIVATE ORVANTA_BENCH_DIR="${CMAKE_BINARY_DIR}/bench")
