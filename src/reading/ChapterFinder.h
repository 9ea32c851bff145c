#pragma once

// The chapter headings of a document, found in its lines as the loader made them, for the
// contents of the reading menu.
//
// A heading is a keyword with a number: "Chapter 12", "CHAPTER XII", "Part Two", "Book III",
// "Volume 2", "Глава 5", "Часть вторая", "Kapitel 3", "Chapitre IV", "Capítulo 7" (the number in
// digits, in Roman numerals of one case, or as a number word); "Prologue" or "Epilogue" alone (in
// those languages too); a Chinese or Japanese "第十二章", "第3回" (a number between 第 and one of
// 章回节節卷部篇集幕话話); or a line that is nothing but a Roman numeral in capitals, with or without a
// full stop. The keyword begins with a capital letter.
//
// Where a heading stands:
// - On a line of its own, maybe with a title after it: "Chapter 1. The Beginning", "CHAPTER I —
//   LOOMINGS", "第一章 风雨". The title is kept in the entry. Unless a full stop, a colon, a dash or a
//   bracket parts the number from the title, the title must not begin with a small letter ("Part
//   two of the plan", "Part I, he said, …" are prose).
// - At the start of a line of more than a hundred characters, followed by text that does not
//   begin with a small letter unless the keyword is in capitals: an e-text whose paragraphs were
//   joined (FixGutenburg) joins a heading to the paragraph under it when no empty line parts
//   them. The entry is the keyword and its number.
// - Inside a line, after a space: with line-feed line ends the loader drops the empty lines, and
//   joining the paragraphs then makes whole chapters, headings and all, one line. A heading there
//   follows the end of a sentence (". ", "! ", a closing quote, "。"…), or its keyword is in
//   capitals ("… of Long Evenings CHAPTER 1 It was…"), or it is a Chinese or Japanese one (whose
//   text has no spaces of its own); unless its keyword is in capitals, what follows it does not
//   begin with a small letter. The entry is the keyword and its number, placed at the keyword. A bare numeral is not looked for
//   there, and lines short enough to be a heading with its title are not looked into.
//
// A table of contents at the start of a book lists the headings one after another. Headings
// that follow each other closely — fewer than ListingBytes bytes of text and at most two
// non-empty lines from the end of one to the start of the next — form a run; a run in which two
// headings are of the same kind (two chapters, two parts, two bare numerals) is such a listing
// and is left out, while a run of different kinds ("PART ONE" straight above "CHAPTER 1") is a
// stack of real headings and kept. A heading line whose title holds further headings ("Chapter 1
// Chapter 2", a listing joined into one paragraph) gives each of them. When a listing's first heading comes again inside the run
// (the table of contents runs straight into the book's first heading), what follows its last
// repeat is judged again, so the book's own first headings are kept.

#include "reading/Document.h"

#include <cstddef>
#include <vector>

// No more chapters than this are kept: the rest of a book with more is not listed.
constexpr size_t MostChapters = 3000;
// A title is cut after this many characters.
constexpr size_t MostTitleCharacters = 40;
// Headings with less text than this between them follow each other closely.
constexpr size_t ListingBytes = 160;

// The chapters of the lines in book order, at most MostChapters. A heading on a line of its own
// or at the start of one is placed at the line's start; one inside a line at its keyword.
std::vector<Chapter> findChapters(const DocumentLines& lines);

// The chapters of the lines, looked for once and kept in found until the lines change.
const std::vector<Chapter>& keptChapters(const DocumentLines& lines, FoundChapters& found);

// The chapter that holds the place: the last one whose heading lies at or before it in the
// document's bytes; 0 when the place lies before the first heading, -1 when there is none.
int chapterHolding(const std::vector<Chapter>& chapters, const DocumentLines& lines, const TextPos& place);
