# Cross build for Windows x64 with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix,
# mingw-w64-tools, libz-mingw-w64-dev). The posix thread model gives std::thread
# and std::mutex; everything is linked statically so that Tessera.dll needs no
# runtime DLL beside it.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTESSERA_BENCH=OFF

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSERA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TESSERA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSERA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${TESSERA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSERA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib as the static libz.a, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# No runtime DLLs (libgcc_s, libstdc++, libwinpthread) beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine's IDL compiler and the IDL files of libwine-dev build the type library.
set(TESSERA_WIDL /usr/lib/wine/widl CACHE FILEPATH "IDL compiler for the type library")
set(TESSERA_WIDL_INCLUDE /usr/include/wine/wine/windows CACHE PATH "Folder of oaidl.idl and ocidl.idl")
# stdole2.tlb for importlib: widl looks for it under the target's own folder,
# which Debian ships only for x86-64.
set(TESSERA_WIDL_LIBRARY /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Folder of stdole2.tlb")
