# Every target of the project is built with warnings as errors; a warning left
# behind is a bug waiting to be noticed.
function(pricelet_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
