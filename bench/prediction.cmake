# Training a prediction field through the program against its engine library called directly.
orvanta_benchmark(prediction_bench ${CMAKE_CURRENT_LIST_DIR}/PredictionTrainingBench.cpp DEPS orvanta_prediction
                  ${CMAKE_DL_LIBS})
add_dependencies(prediction_bench orvanta_engines orvanta_seed)
target_compile_definitions(prediction_bench PRIVATE ORVANTA_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
