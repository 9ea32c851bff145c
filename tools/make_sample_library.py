#!/usr/bin/env python3
"""Writes the two generated books of the sample library in runtime/library/.

- harbour-almanac.txt: an old-style e-text, hard-wrapped at 70 columns, with CR LF line ends and
  Windows-1252 typographic quotes, ellipses and dashes (the bytes 0x91-0x94, 0x85 and 0x97), as
  texts saved by old Windows editors look.
- winter-lighthouse.txt: a short Russian story saved in Windows-1251 with CR LF line ends, as
  Russian texts from old Windows machines come; Lumora detects the code page and reads it as
  UTF-8 (choose DejaVuSans.ttf or arial.ttf as the reading font: Vera has no Cyrillic letters).
- tales.zip: an archive with two chapters, "ch1.txt" and "CH2.TXT" (the second named in upper
  case, as archives made on old systems often are).

The output is the same on every run (fixed member dates), so the committed files only change when
the texts below change. Run: python3 tools/make_sample_library.py
"""

import os
import sys
import textwrap
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY = os.path.join(ROOT, "runtime", "library")

ALMANAC_TITLE = "THE HARBOUR ALMANAC OF SALTMERE\r\n\r\nBeing a Record of One Winter, Kept by the Harbourmaster\u2019s Clerk"

ALMANAC = [
    "\u201cWrite down everything,\u201d the harbourmaster told me on my first morning, \u201cbecause "
    "the sea forgets nothing and the town forgets everything, and one of us ought to keep the "
    "balance.\u201d I did not understand him then. I was nineteen, and I thought a harbour was a "
    "place where boats were tied up so that nothing would happen to them.",
    "The first week of November brought the herring boats home early. There were eleven of them, "
    "low in the water and trailing gulls like smoke. The skippers stood on the quay arguing about "
    "the price of salt, and the price of barrels, and whether the weather would hold \u2014 which "
    "it did not \u2014 and I wrote down the names of the boats in the big green ledger: the "
    "Patience, the Little Agnes, the Brother John, the Hope of Saltmere, and seven more whose "
    "names I have since copied so often that I could recite them in my sleep.",
    "On the ninth the wind went round to the north-east and stayed there. The old men on the bench "
    "by the chandler\u2019s said it was a \u2018proper winter wind\u2019, and they said it with "
    "a kind of satisfaction, as if they had ordered it specially. For six days no boat went out. "
    "The harbour filled with a green, restless swell that slapped against the wall and threw "
    "spray over the lamp-post at the end of the pier\u2026 and the lamp-post, to everyone\u2019s "
    "surprise, went on burning.",
    "It was on the fifteenth that the stranger arrived. He came not by sea but by the coast road, "
    "on foot, carrying a wooden case the size of a small coffin. He took a room above the bakery "
    "and asked Mrs. Pell for \u201cthe quietest corner of the quietest house in town,\u201d "
    "which made her laugh, because there is no quiet corner anywhere in Saltmere when the wind is "
    "in the north-east.",
    "He was, he said, a maker of barometers. He had come to take the measure of our weather. The "
    "harbourmaster asked him what good that would do, since the weather would be what it was "
    "whether he measured it or not. The stranger considered this for a long time and then said, "
    "\u201cIt will do no good at all to the weather. But it may do some good to the men who go out "
    "in it.\u201d",
    "He set up his instruments in the old watch house on the headland: three glass tubes of "
    "mercury, a drum of paper that turned once a week, and a little brass needle that scratched "
    "a line across it day and night. Every morning at seven he walked down to the harbour office "
    "and read me the figures, and I wrote them in the green ledger beside the names of the boats, "
    "because the harbourmaster said that was where they belonged.",
    "I confess that for a fortnight the figures meant nothing to me. They went up a little and "
    "down a little, like the breathing of a sleeper. Then, on the morning of the second of "
    "December, the stranger came down the hill running \u2014 a thing I had not thought him "
    "capable of \u2014 and he did not read me the figures. He said only: \u201cNobody goes out "
    "today. Nobody. Tell them.\u201d",
    "The sky was as clear as a washed plate. The sea was flat. Three skippers were already "
    "loading their nets and they laughed at him, not unkindly, the way one laughs at a child who "
    "says the moon is following him home. But the harbourmaster looked at the stranger\u2019s "
    "face for a long moment, and then he walked the length of the quay and spoke to each boat in "
    "turn, quietly, and one by one they unloaded their nets again.",
    "The storm came at four in the afternoon. I will not try to describe it; better writers have "
    "failed at less. I will say only that it took the roof off the chandler\u2019s, that it "
    "carried the bench where the old men sat out into the middle of the harbour, where it floated "
    "for an hour like a raft, and that by morning every one of the eleven boats was still tied up "
    "at the quay, battered and half full of water, and every one of their crews was alive.",
    "The stranger left in January, when the wind went round to the south-west. He left the "
    "instruments in the watch house and a page of instructions with me, written in a very small, "
    "very tidy hand. I have followed them ever since. The town has forgotten him, just as the "
    "harbourmaster said it would; the children call the watch house \u2018the weather "
    "cupboard\u2019 and do not know why.",
    "But the sea has not forgotten, and neither has the green ledger, and neither \u2014 now that "
    "I have written this \u2014 will you.",
]

CHAPTER_ONE = """Chapter One: The Map in the Teapot

When the twins cleared out their grandmother's kitchen they found a map rolled up inside the teapot. It was drawn in brown ink on the back of a seed catalogue, and it showed the garden: the pear tree, the cold frame, the crooked path to the shed. Beside the shed somebody had drawn a small, firm cross.

"Treasure," said Tamsin at once.

"Drains," said her brother Ivo, who was older by eleven minutes and had never let her forget it.

They dug anyway. The ground by the shed was hard with roots, and it took them the whole of a grey Saturday to go down the depth of a spade. At the bottom they found a biscuit tin, rusted at the corners, with a label on the lid that said, in the same brown ink: NOT YET.

Ivo wanted to open it. Tamsin, to her own surprise, did not. They argued until it was too dark to see each other's faces, and then they put the tin back in the hole and filled it in, and went inside to argue about what "not yet" could possibly mean.
"""

CHAPTER_TWO = """Chapter Two: Not Yet

Seven years later the house was sold, and the twins came back to say goodbye to it. The pear tree had grown; the shed had fallen down; the cold frame was a square of broken glass in the nettles. But the place by the shed was easy to find, because nothing had ever grown over it.

This time they opened the tin together.

Inside there was a second map, drawn on the back of a bus ticket. It showed a road they both knew, a bridge, a bend in a river, and a cross beneath an oak tree. On the back of the ticket their grandmother had written: NOW YOU ARE READY FOR A LONGER WALK.

"She knew we'd wait," said Tamsin.

"She knew you'd make me wait," said Ivo. But he was smiling, and he put the ticket carefully into his wallet, behind his own.
"""

WINTER_LIGHTHOUSE = [
    "ЗИМНИЙ МАЯК",
    "Каждый вечер, когда над заливом темнело, старый смотритель поднимался по винтовой лестнице "
    "и зажигал огонь. Сто двадцать ступенек \u2014 он знал каждую по скрипу.",
    "Зимой корабли приходили редко. Смотритель записывал в толстую тетрадь погоду, ветер и цвет "
    "моря: \u00abсерое\u00bb, \u00abсвинцовое\u00bb, \u00abзелёное, как бутылочное стекло\u00bb. "
    "Иногда он добавлял несколько слов о птицах, которые садились отдохнуть на перила галереи.",
    "Однажды в феврале к маяку пришла девочка из деревни. Она принесла ему горячий хлеб и "
    "спросила, не скучно ли ему одному.",
    "\u2014 Скучно? \u2014 удивился смотритель. \u2014 У меня есть море, ветер и огонь. А теперь "
    "ещё и хлеб.",
    "Девочка засмеялась и с тех пор приходила каждую субботу. Она научилась читать его тетрадь, "
    "а весной сама записала в неё первую строчку: \u00abВетер южный. Море спокойное. Прилетели "
    "чайки\u00bb.",
]


def write_winter_lighthouse(path):
    text = "\r\n\r\n".join(WINTER_LIGHTHOUSE) + "\r\n"
    with open(path, "wb") as out:
        out.write(text.encode("cp1251"))


def write_almanac(path):
    paragraphs = [textwrap.fill(p, width=70) for p in ALMANAC]
    text = ALMANAC_TITLE + "\r\n\r\n\r\n" + "\r\n\r\n".join(p.replace("\n", "\r\n") for p in paragraphs) + "\r\n"
    data = text.encode("cp1252")
    for needed in (0x91, 0x92, 0x93, 0x94, 0x85, 0x97):
        assert bytes([needed]) in data, "the almanac lost its Windows-1252 byte 0x%02X" % needed
    with open(path, "wb") as out:
        out.write(data)


def write_tales(path):
    members = [("ch1.txt", CHAPTER_ONE), ("CH2.TXT", CHAPTER_TWO)]
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for name, text in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 3, 1, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, text.encode("utf-8"))


def main():
    os.makedirs(LIBRARY, exist_ok=True)
    write_almanac(os.path.join(LIBRARY, "harbour-almanac.txt"))
    write_tales(os.path.join(LIBRARY, "tales.zip"))
    write_winter_lighthouse(os.path.join(LIBRARY, "winter-lighthouse.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
