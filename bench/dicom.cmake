# Opening a large 16-bit DICOM file: parse, scale, picture and the scratch files.
add_executable(bench_dicom ${CMAKE_CURRENT_LIST_DIR}/dicom.cpp)
target_link_libraries(bench_dicom PRIVATE vtl_dicom benchmark::benchmark)
