# The DICOM parser and the pixel conversion behind it.
add_executable(fuzz_dicom ${CMAKE_CURRENT_LIST_DIR}/fuzz_dicom.cpp)
target_link_libraries(fuzz_dicom PRIVATE vtl_dicom)
target_link_options(fuzz_dicom PRIVATE -fsanitize=fuzzer)
