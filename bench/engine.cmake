# Engine library training and recall against FANN (the comparison peer, used here only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FANN REQUIRED IMPORTED_TARGET fann)
orvanta_benchmark(engine_bench ${CMAKE_CURRENT_LIST_DIR}/EngineBench.cpp DEPS PkgConfig::FANN ${CMAKE_DL_LIBS})
add_dependencies(engine_bench orvanta_engines)
target_compile_definitions(engine_bench PRIVATE ORVANTA_BENCH_TOPOLOGY_DIR="${ORVANTA_TOPOLOGY_DIR}")
