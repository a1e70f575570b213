# Overhead of the genetic algorithm per fitness evaluation, with a fitness that costs nothing.
orvanta_benchmark(ga_bench ${CMAKE_CURRENT_LIST_DIR}/GeneticBench.cpp DEPS orvanta_prediction)
