# The metafile players (WMF, EMF) draw with QPainter: their targets are built
# from the player sources against Qt's Gui module, even in a build without the GUI.
find_package(Qt6 QUIET COMPONENTS Gui)
if(Qt6Gui_FOUND)
  add_library(fuzz_metafile_player STATIC
    ${PROJECT_SOURCE_DIR}/src/core/gui/QtImage.cpp
    ${PROJECT_SOURCE_DIR}/src/imagefiles/gui/MetafileCommon.cpp
    ${PROJECT_SOURCE_DIR}/src/imagefiles/gui/MetafileDib.cpp
    ${PROJECT_SOURCE_DIR}/src/imagefiles/gui/MetafileEmf.cpp
    ${PROJECT_SOURCE_DIR}/src/imagefiles/gui/MetafilePlayer.cpp
    ${PROJECT_SOURCE_DIR}/src/imagefiles/gui/MetafileWmf.cpp
  )
  target_include_directories(fuzz_metafile_player PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The same drawing on a smaller canvas: thousands of inputs a second instead of a few.
  target_compile_definitions(fuzz_metafile_player PUBLIC VTL_METAFILE_MAX_SIDE=1024)
  target_link_libraries(fuzz_metafile_player PUBLIC vtl_imagefiles vtl_core Qt6::Gui)
  foreach(_pair wmf:readWmf emf:readEmf)
    string(REPLACE ":" ";" _parts ${_pair})
    list(GET _parts 0 _fmt)
    list(GET _parts 1 _reader)
    add_executable(fuzz_${_fmt} ${CMAKE_CURRENT_LIST_DIR}/fuzz_metafile.cpp)
    target_compile_definitions(fuzz_${_fmt} PRIVATE VTL_FUZZ_READER=${_reader})
    target_link_libraries(fuzz_${_fmt} PRIVATE fuzz_metafile_player)
    target_link_options(fuzz_${_fmt} PRIVATE -fsanitize=fuzzer)
  endforeach()
else()
  message(STATUS "Qt6 Gui not found: no metafile fuzz targets")
endif()
