# Every function and every datum in a section of its own (-ffunction-sections, -fdata-sections),
# and the sections that nothing a program runs refers to left out of its file (--gc-sections),
# where the compiler and linker at hand take them: a program's file is then about a tenth smaller,
# and the code a run takes lies on fewer pages, each of which costs a page fault at every start.
# A generator runs once for each file it makes, so its start is much of what it costs.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

check_cxx_compiler_flag("-ffunction-sections -fdata-sections" DOSGEN_HAS_SECTIONS_PER_FUNCTION)
check_linker_flag(CXX LINKER:--gc-sections DOSGEN_LINKER_HAS_GC_SECTIONS)
if(DOSGEN_HAS_SECTIONS_PER_FUNCTION AND DOSGEN_LINKER_HAS_GC_SECTIONS)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(LINKER:--gc-sections)
endif()
