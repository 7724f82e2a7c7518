# Shared compile settings for every target of the project.
add_library(zs_options INTERFACE)
target_include_directories(zs_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(zs_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
  -Wno-missing-field-initializers)
# GCC 12 reports false -Wrestrict overlaps in optimised std::string concatenation (GCC bug
# 105329); the warning is switched off there rather than contorting ordinary string code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zs_options INTERFACE -Wno-restrict)
endif()
if(ZS_WARNINGS_AS_ERRORS)
  target_compile_options(zs_options INTERFACE -Werror)
endif()
if(ZS_SANITIZE)
  target_compile_options(zs_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zs_options INTERFACE -fsanitize=address,undefined)
endif()

# Component types register themselves from static initialisers next to their classes, so a layer
# must always be linked whole or the linker drops those registrations. Every link to a layer goes
# through this expression (CMake refuses to mix whole and plain links of one library).
function(zs_layer_link_item out layer)
  set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>" PARENT_SCOPE)
endfunction()

# A layer is a static library built from every source under its folder.
#   zs_add_layer(name dir LAYERS lower layers... LIBS other libraries...)
function(zs_add_layer name dir)
  cmake_parse_arguments(ARG "" "" "LAYERS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # An empty layer still needs an archive to link.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty_layer.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC zs_options ${ARG_LIBS})
  foreach(layer ${ARG_LAYERS})
    zs_layer_link_item(item ${layer})
    target_link_libraries(${name} PUBLIC ${item})
  endforeach()
endfunction()

# Links `target` to the given layers (and, through them, to the layers below).
function(zs_link_layers target)
  foreach(layer ${ARGN})
    zs_layer_link_item(item ${layer})
    target_link_libraries(${target} PRIVATE ${item})
  endforeach()
endfunction()
