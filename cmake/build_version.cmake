# SPDX-License-Identifier: MIT
# The version a build reports (--version, the manual page): KESTREL_BUILD_VERSION.
#
# A build of the source tarball, which has no .git, or of the release commit itself (the one
# tagged v<version>) says the project's version: 1.0.0. A build from any other commit of a git
# checkout says <version>+git.<commit>, so that a snapshot never passes for the release it
# follows. The tree is configured again when HEAD moves, so the version follows a commit.
function(kestrel_build_version out)
  set(version ${PROJECT_VERSION})
  # A tarball unpacked inside some other checkout must not take that checkout's commit: only
  # the project's own .git (a directory, or a file in a worktree) counts.
  find_package(Git QUIET)
  if(EXISTS ${PROJECT_SOURCE_DIR}/.git AND GIT_FOUND)
    set(git ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR})
    execute_process(COMMAND ${git} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    execute_process(COMMAND ${git} tag --points-at HEAD --list v${PROJECT_VERSION}
                    OUTPUT_VARIABLE release_tag OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND NOT release_tag)
      set(version ${PROJECT_VERSION}+git.${commit})
    endif()
    execute_process(COMMAND ${git} rev-parse --absolute-git-dir
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # The reflog of HEAD changes on every commit, checkout and reset.
    foreach(moved ${git_dir}/logs/HEAD ${git_dir}/HEAD)
      if(git_dir AND EXISTS ${moved})
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moved})
      endif()
    endforeach()
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()
