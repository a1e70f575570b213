orvanta_benchmark(formula_bench ${CMAKE_CURRENT_LIST_DIR}/FormulaBench.cpp DEPS orvanta_engine)
