#pragma once

// The generators of the resource bundle, one program (gen_bundle) so that the
// build compiles and links them once. Each takes the arguments after its name:
//   gen_bundle themes TEMPLATE COLOURS OUTDIR
//   gen_bundle images OUTDIR
//   gen_bundle glyph-chart FONT CSS OUT.png    (needs a platform for text, e.g. offscreen)
// and returns the program's exit status.
int writeThemes(int argc, char *argv[]);
int drawImages(int argc, char *argv[]);
int drawGlyphChart(int argc, char *argv[]);
