# The rules that run the dosgen programs in a GNU make build. A makefile sets what it needs to
# change and includes this file:
#
#   DOSGEN_BIN = /opt/dosgen/bin                  # where the programs are; empty: on PATH
#   include /usr/share/dosgen/dosgen.mk
#   app: app.c $(DOSGEN_BITMAP_C) $(DOSGEN_TABLES) version.c
#   	$(CC) -o $@ app.c version.c               # app.c includes bitmap/hand.c, keytab.c, ...
#   version.c: app.c Makefile                     # stamped anew when these change too
#
# It makes, in the folder make runs in:
#
#   bitmap.dep       pixrules' rules for the drawings in bitmap/, written anew whenever the set
#                    of drawings changes (the set is kept in drawings.lst)
#   bitmap/<name>.c  pixsrc's source of each drawing, in the form of its kind: DOSGEN_SBM_FORM
#                    for standard bitmaps (.sbm), DOSGEN_BMP_FORM for custom bitmaps (.bmp),
#                    DOSGEN_CSR_FORM for cursors (.csr); each is nothing (bytes), -i (16-bit
#                    words), -s (shared) or -i -s. The list of them is DOSGEN_BITMAP_C.
#   keytab.c, slopetab.c, ahdtbl.c
#                    the key feature table, the slope tables and the arrowhead offsets, the
#                    list of them DOSGEN_TABLES
#   version.c        stampgen's version string, DOSGEN_MAJOR.DOSGEN_MINOR with the date and time
#                    of the build (SOURCE_DATE_EPOCH in the environment fixes that moment),
#                    stamped anew whenever a generated file or the set of drawings, stampgen
#                    or one of the other prerequisites the makefile gives it changes
#   keys             (a goal, never made by itself) keyprobe at the terminal, which writes
#                    key.h anew from keyname.def
#
# With DOSGEN_CHECK=1 (in the makefile or on make's command line) each drawing is checked by
# pixview --check before pixsrc converts it: a finding (a header line holding '*', a cursor
# without hot spot, ...) fails that step with the finding's line.
#
# DOSGEN_GENERATED lists every file made here, for a clean rule, and nothing else: of bitmap/
# the sources that bitmap.dep names, never a file of the makefile's own. The goals in
# DOSGEN_NO_RULES_GOALS (clean and keys) neither read the rules nor make bitmap.dep.
#
# The programs write their outputs whole or not at all, but keytab and slopetab write to
# standard output, which the shell creates first: .DELETE_ON_ERROR has make delete such a
# target when the program fails, for the whole makefile.

# The goal of the including makefile stays its own first target.
dosgen_default_goal := $(.DEFAULT_GOAL)

DOSGEN_BIN ?=
dosgen_prefix := $(if $(DOSGEN_BIN),$(patsubst %/,%,$(DOSGEN_BIN))/)
PIXSRC   ?= $(dosgen_prefix)pixsrc
PIXRULES ?= $(dosgen_prefix)pixrules
KEYPROBE ?= $(dosgen_prefix)keyprobe
KEYTAB   ?= $(dosgen_prefix)keytab
SLOPETAB ?= $(dosgen_prefix)slopetab
BARBTAB  ?= $(dosgen_prefix)barbtab
STAMPGEN ?= $(dosgen_prefix)stampgen
PIXVIEW  ?= $(dosgen_prefix)pixview

DOSGEN_SBM_FORM ?=
DOSGEN_BMP_FORM ?= -s
DOSGEN_CSR_FORM ?= -i
DOSGEN_MAJOR ?= 1
DOSGEN_MINOR ?= 0
DOSGEN_NO_RULES_GOALS ?= clean keys
DOSGEN_CHECK ?=

.DELETE_ON_ERROR:
.PHONY: keys

# A generated file depends on the program that writes it as well, when that is a file (a
# program found on PATH is not looked at).
dosgen_program = $(wildcard $(filter %/$(notdir $(1)),$(1)))

# The drawings in bitmap/, of the three kinds, the extension in any case as pixrules finds them.
DOSGEN_DRAWINGS := $(sort $(wildcard bitmap/*.[sS][bB][mM] bitmap/*.[bB][mM][pP] \
                                     bitmap/*.[cC][sS][rR]))

# bitmap.dep is written anew when the set of drawings changes. Time stamps cannot tell that (a
# drawing copied in may be older than bitmap.dep; a removed one leaves nothing behind), so the
# set is kept in drawings.lst, which is rewritten only when it differs.
dosgen_rules_goals := $(if $(MAKECMDGOALS),$(filter-out $(DOSGEN_NO_RULES_GOALS),$(MAKECMDGOALS)),all)
ifneq ($(dosgen_rules_goals),)
ifeq ($(wildcard drawings.lst),)
$(file >drawings.lst,$(DOSGEN_DRAWINGS))
else ifneq ($(DOSGEN_DRAWINGS),$(file <drawings.lst))
$(file >drawings.lst,$(DOSGEN_DRAWINGS))
endif
endif

# pixrules refuses a drawing whose name make would read as more than a name ($, :, #, %, a
# blank, ...): make then stops here, before a rule of bitmap.dep could be read.
bitmap.dep: drawings.lst $(call dosgen_program,$(PIXRULES))
	$(PIXRULES)

# bitmap.dep names each generated file and its drawing without their folder (arrow.c: arrow.sbm);
# both lie in bitmap/. This make runs one level up, so its rules are read with the folder put
# in front of both names.
#
# A bitmap source that the previous rules made (bitmap.mk as it was) and no rule makes any more
# goes too: its drawing is gone, and a build must fail where a fresh one would, not go on
# with the old bitmap. Only the files of the kit's rules, never another file in bitmap/.
bitmap.mk: bitmap.dep
	$(if $(dosgen_dropped),rm -f $(dosgen_dropped))
	sed -e 's|^\([^#][^:]*\): |bitmap/\1: bitmap/|' bitmap.dep > $@

dosgen_dropped = $(filter-out $(addprefix bitmap/,$(filter %.c,$(file <bitmap.dep))),\
                              $(filter bitmap/%.c,$(file <bitmap.mk)))

ifneq ($(dosgen_rules_goals),)
include bitmap.mk
endif

# One generated bitmap source for each rule of bitmap.dep, written by pixsrc in the form of the
# drawing's kind (its extension in any case), each option followed by a blank.
DOSGEN_BITMAP_C := $(addprefix bitmap/,$(filter %.c,$(file <bitmap.dep)))
dosgen_lower = $(subst B,b,$(subst C,c,$(subst M,m,$(subst P,p,$(subst R,r,$(subst S,s,$(1)))))))
dosgen_kind = $(patsubst .sbm,SBM,$(patsubst .bmp,BMP,$(patsubst .csr,CSR,$(call dosgen_lower,$(suffix $(1))))))
dosgen_checked = $(filter 1,$(DOSGEN_CHECK))
dosgen_converters = $(call dosgen_program,$(PIXSRC)) $(if $(dosgen_checked),$(call dosgen_program,$(PIXVIEW)))
dosgen_drawing = $(firstword $(filter-out $(dosgen_converters),$^))
dosgen_form = $(foreach option,$(DOSGEN_$(call dosgen_kind,$(dosgen_drawing))_FORM),$(option) )

# Drawings of two kinds with one base name (arrow.sbm, arrow.csr) make one file, of the first.
$(sort $(DOSGEN_BITMAP_C)): bitmap/%.c: $(dosgen_converters)
	$(if $(dosgen_checked),$(PIXVIEW) --check '$(dosgen_drawing)')
	$(PIXSRC) $(dosgen_form)'$(dosgen_drawing)'

DOSGEN_TABLES := keytab.c slopetab.c ahdtbl.c

keytab.c: $(call dosgen_program,$(KEYTAB))
	$(KEYTAB) > $@

slopetab.c: $(call dosgen_program,$(SLOPETAB))
	$(SLOPETAB) > $@

ahdtbl.c: $(call dosgen_program,$(BARBTAB))
	$(BARBTAB)

# The set of drawings is part of what the application is made of: bitmap.dep changes with it.
version.c: bitmap.dep $(DOSGEN_BITMAP_C) $(DOSGEN_TABLES) $(call dosgen_program,$(STAMPGEN))
	$(STAMPGEN) $(DOSGEN_MAJOR) $(DOSGEN_MINOR)

# keyprobe is interactive, so it runs only when asked for, on a terminal. It replaces key.h only
# after the whole dialogue: when it fails (no terminal, for one) or is broken off, the previous
# key.h stays as it was.
keys:
	$(KEYPROBE)

DOSGEN_GENERATED = drawings.lst bitmap.dep bitmap.mk $(DOSGEN_BITMAP_C) $(DOSGEN_TABLES) version.c

.DEFAULT_GOAL := $(dosgen_default_goal)
