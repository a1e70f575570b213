orvanta_benchmark(dao_bench ${CMAKE_CURRENT_LIST_DIR}/DaoBench.cpp DEPS orvanta_foundation)
