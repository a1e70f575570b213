# A client's deletion of a computed field of a large series against the idle program: the main
# loop's longest turn and a second client's GetVersion, on the real program of the user-path
# fixture (hence only with the tests).
if(TARGET orvanta_userpath)
    find_package(Qt6 REQUIRED COMPONENTS DBus)
    orvanta_benchmark(field_deletion_bench ${CMAKE_CURRENT_LIST_DIR}/FieldDeletionBench.cpp
        DEPS orvanta_userpath Qt6::DBus)
    orvanta_test_paths(field_deletion_bench TestBuildDir ${CMAKE_BINARY_DIR})
    add_dependencies(field_deletion_bench orvanta_seed orvanta_sample_data symbol_database)
endif()
