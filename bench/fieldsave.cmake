# A client's field saves over the bus beside the program's own processing against the same saves
# with the task manager suspended, on the real program of the user-path fixture (hence only with
# the tests).
if(TARGET orvanta_userpath)
    find_package(Qt6 REQUIRED COMPONENTS DBus)
    orvanta_benchmark(field_save_bench ${CMAKE_CURRENT_LIST_DIR}/FieldSaveBench.cpp
        DEPS orvanta_userpath Qt6::DBus)
    orvanta_test_paths(field_save_bench TestBuildDir ${CMAKE_BINARY_DIR})
    add_dependencies(field_save_bench orvanta_seed orvanta_sample_data symbol_database)
endif()
