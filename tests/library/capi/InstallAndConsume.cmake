cmake_minimum_required(VERSION 3.16)
# Installs the C API into a fresh prefix and builds a small consumer against
# it twice: with find_package(Tessera) and with pkg-config.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component tessera)
file(GLOB_RECURSE config ${prefix}/*/TesseraConfig.cmake)
file(GLOB_RECURSE pc ${prefix}/*/tessera.pc)
if(NOT config OR NOT pc OR NOT EXISTS ${prefix}/include/tessera.h)
  message(FATAL_ERROR "install is missing TesseraConfig.cmake, tessera.pc or tessera.h")
endif()
# The tools come with their man pages.
foreach(page tessera tessera-convert tessera-debugview)
  if(NOT EXISTS ${prefix}/share/man/man1/${page}.1)
    message(FATAL_ERROR "install is missing share/man/man1/${page}.1")
  endif()
endforeach()

# CMake package
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/cmake-build -G Ninja -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake-build)
run(${WORK}/cmake-build/consumer)

# pkg-config
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(${PKG_CONFIG} --cflags --libs tessera)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${C_FLAGS}")
run(${C_COMPILER} ${extra} ${SOURCE}/consumer.c ${flags} -o ${WORK}/pkg-consumer)
get_filename_component(lib_dir ${config} DIRECTORY)
get_filename_component(lib_dir ${lib_dir} DIRECTORY)
get_filename_component(lib_dir ${lib_dir} DIRECTORY)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${lib_dir} ${WORK}/pkg-consumer)
message(STATUS "installed package consumed through CMake and pkg-config")
