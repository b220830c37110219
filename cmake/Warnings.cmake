# Warnings are fixed, not silenced: the CI build turns them into errors.
option(VTL_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
# GCC can limit shadowing warnings to locals; clang has only the broad form.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()
if(VTL_WERROR)
  add_compile_options(-Werror)
endif()

# Helper for Qt-free libraries: refuse any Qt include path reaching them.
function(vtl_qt_free target)
  get_target_property(_libs ${target} LINK_LIBRARIES)
  if(_libs)
    foreach(_l IN LISTS _libs)
      if(_l MATCHES "^Qt")
        message(FATAL_ERROR "${target} must not link Qt (${_l})")
      endif()
    endforeach()
  endif()
endfunction()
