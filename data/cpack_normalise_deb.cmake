# Run by cpack once it has written the package. A .deb is an ar archive of
# three members, and cpack gives each the mode of the file it made it from,
# which follows the umask of whoever packs; dpkg-deb always writes 100644, and
# so, here, does this, so that the umask makes no other package.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${package}" size)
  set(header 8)  # after the magic "!<arch>\n"
  while(header LESS size)
    # A member's header: name 16, time 12, owner 6, group 6, mode 8, size 10.
    file(READ "${package}" fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode "${header} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
              sh "${package}" ${mode}
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")  # padded to even
  endwhile()
endforeach()
