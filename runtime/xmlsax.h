// XML event parser: reads the small XML dialect of the system from a file, an open
// stream or a text in memory and reports tags, texts, comments, processing
// instructions and CDATA sections through handlers; it keeps no tree.
#pragma once
#include <cstdio>

struct okuml_sax;

// Handlers; their return values are ignored. Texts handed to a handler belong to
// the parser and are gone once it returns, except the attribute array of the
// open-tag handler: a block of (name, value) pointer pairs ended by a pair of
// nulls (null when the tag has none), whose texts and block the handler frees
// with xmfree.
typedef int (*okuml_open_tag_hdlr)(okuml_sax *sax, const char *name, char **attrs,
                                   void *data);
typedef int (*okuml_close_tag_hdlr)(okuml_sax *sax, const char *name, void *data);
typedef int (*okuml_text_hdlr)(okuml_sax *sax, const char *text, void *data);
typedef int (*okuml_comment_hdlr)(okuml_sax *sax, const char *text, void *data);
// data is null when the instruction has only a target.
typedef int (*okuml_process_instr_hdlr)(okuml_sax *sax, const char *target,
                                        const char *data, void *udata);
typedef int (*okuml_cdata_hdlr)(okuml_sax *sax, const char *text, void *data);

struct okuml_sax {
  short ownfile;          // 1 when the parser opened the file and closes it
  FILE *stream;           // file or caller's stream; unused for a memory source
  const char *mem;        // next character of a memory source; null for a stream
  okuml_open_tag_hdlr open_tag;
  okuml_text_hdlr text;
  okuml_close_tag_hdlr close_tag;
  okuml_comment_hdlr comment;
  okuml_process_instr_hdlr process_instr;
  okuml_cdata_hdlr cdata;
  void *tag_data;
  void *text_data;
  void *comment_data;
  void *process_instr_data;
  void *cdata_data;
  int status;  // 0 while parsing, then the result of the parse
  int line;    // line of the character being read, from 1 at each parse
};

// New parser over the first non-null source: a path (opened "r", owned by the
// parser), an open stream (left to the caller), or a NUL-terminated text. All
// handlers null, status 0, line 0. Null without a source, when the file cannot be
// opened or memory runs out.
okuml_sax *okuml_new_sax(const char *path, FILE *stream, const char *mem);
// Frees an attribute array as an open-tag handler receives it (names, values and
// the block); null is ignored.
void okuml_free_attrs(char **attrs);
// Closes the file if the parser opened it and frees the parser.
void okuml_delete_sax(okuml_sax *sax);

void okuml_sax_set_tag_hdlr(okuml_sax *sax, okuml_open_tag_hdlr open,
                            okuml_close_tag_hdlr close, void *data);
void okuml_sax_set_inside_text_hdlr(okuml_sax *sax, okuml_text_hdlr hdlr, void *data);
void okuml_sax_set_comment_hdlr(okuml_sax *sax, okuml_comment_hdlr hdlr, void *data);
void okuml_sax_set_process_instr_hdlr(okuml_sax *sax, okuml_process_instr_hdlr hdlr,
                                      void *data);
void okuml_sax_set_cdata_hdlr(okuml_sax *sax, okuml_cdata_hdlr hdlr, void *data);

// Runs the parse (a stream is rewound first; a text starts at its cursor) and
// returns the final status: 0 the source was read to its end or a stray ">" ended
// it, 2 syntax error (nothing is delivered after it), or the non-zero status a
// handler set with okuml_sax_stop. The status is not reset by a new parse.
int okuml_sax_parse(okuml_sax *sax);  // a null parser gives 2
// From inside a handler: sets the status; a non-zero one ends the parse once the
// construct being read is finished.
void okuml_sax_stop(okuml_sax *sax, int status);
