# A client's AddMessage on the bus during the user's Compact Portfolio Files against the same call
# with the program idle, on the real program of the user-path fixture (hence only with the tests).
if(TARGET orvanta_userpath)
    find_package(Qt6 REQUIRED COMPONENTS DBus)
    orvanta_benchmark(compact_client_bench ${CMAKE_CURRENT_LIST_DIR}/CompactClientBench.cpp
        DEPS orvanta_userpath Qt6::DBus)
    orvanta_test_paths(compact_client_bench TestBuildDir ${CMAKE_BINARY_DIR})
    add_dependencies(compact_client_bench orvanta_seed orvanta_sample_data symbol_database)
endif()
