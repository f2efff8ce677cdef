# cmake -DFILE=<ELF file> [-DRUNPATH=<path>] -P SetRunpath.cmake: gives the file
# the run path RUNPATH ($ORIGIN for a library packed beside it), or none when
# RUNPATH is empty (for a package whose libraries sit on the loader's own path).
# The new path may not be longer than the one the build wrote.
if(RUNPATH)
  file(RPATH_SET FILE "${FILE}" NEW_RPATH "${RUNPATH}")
else()
  file(RPATH_REMOVE FILE "${FILE}")
endif()
