# cmake -DFROM=<file> -DTO=<file> -P cmake/install_missing.cmake
# Lays FROM down as TO when there is nothing at TO: a file the program folder
# gets once, which afterwards belongs to the user and is never replaced.
if(NOT EXISTS "${TO}" AND NOT IS_SYMLINK "${TO}")
  file(COPY_FILE "${FROM}" "${TO}")
endif()
