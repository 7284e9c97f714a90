// The book tools' command line: --make-book and --check, run before any
// terminal is touched.
#pragma once

#include <string>

#include "booktools/publish.h"
#include "text/book_source.h"
#include "text/made_book.h"

namespace ph::booktools {

// The part of --help that tells about the book tools and the book format.
std::string HelpText();

// True when argv[1] asks for one of the book tools.
bool IsBookToolCommand(int argc, char** argv);
// Runs it and returns the exit code.
// `open_book` (may be empty) opens a FILE of --make-book that is a book of
// another kind (an EPUB).
int RunCommand(int argc, char** argv, const MadeBookOpener& open_book = {});

// Flushes standard output at the end of a command. Returns `status`, or
// `failure_status` after a message on standard error when anything written
// there was lost (a full disk, a closed pipe with SIGPIPE ignored, ...).
int FinishStandardOutput(int status, int failure_status);

// True when argv[1] asks to publish a book (--export-html, --export-epub).
bool IsPublishCommand(int argc, char** argv);
// Reads the publishing command line into `request`. Returns 0, or prints why
// it is refused with the usage and returns the exit code.
int ParsePublishCommand(int argc, char** argv, PublishRequest& request);
// Publishes the book that `source` reads; returns the exit code.
int RunPublish(const PublishRequest& request, BookSource& source);

}  // namespace ph::booktools
