#pragma once
// The edit log as the review file keeps it, and the INSPECTOR's lines about a
// track's edits and merge candidates.
//
// Section "edits" of review.json:
//   "edits": {
//     "maxGapFrames": 25,        merge candidates: at most this many frames apart
//     "maxGapPixels": 60,        and at most this many pixels off
//     "log": [                   applied in order after the list is built
//       { "op": "merge", "keep": 17, "absorb": 23 },
//       { "op": "split", "id": 17, "frame": 412, "newId": 905 },
//       { "op": "delete", "id": 8 }
//     ],
//     "unreadable": [ ... ]      entries that could not be read, kept as they were
//   }
// Ids are whole numbers of 32 bits, frames whole numbers from 0. An entry that
// cannot be read is left out of the log and moved, as it was, to
// "unreadable", so the next save writes a valid log and loses nothing; one
// line names the first such entry. Keys other than these inside an entry are
// not kept.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/TrackCandidates.h"
#include "analysis/TrackEdits.h"

struct EditSettings {
  std::vector<TrackEdit> log;
  MergeCandidateSettings candidates;

  bool operator==(const EditSettings& o) const {
    return log == o.log && candidates.maxGapFrames == o.candidates.maxGapFrames &&
           candidates.maxGapPixels == o.candidates.maxGapPixels;
  }
};

struct EditsRead {
  EditSettings settings;
  // One line without the file's name when something could not be read, e.g.
  //   "edits.log[3]" is not an edit: "op" must be "merge", "split" or "delete", found "mrege"; kept under "edits.unreadable", not applied (and 2 more entries)
  std::string problem;
};

// Reads the section "edits" of a document and, in the same document, moves
// what could not be read to "edits.unreadable" (a section that is not an
// object becomes {"unreadable": [it]}), so that writing the document back
// keeps it.
EditsRead readEditsSection(nlohmann::ordered_json& document);

// Sets the section "edits" of a document: the settings and the log; other keys
// in the section (unreadable entries, another version's keys) stay.
void writeEditsSection(nlohmann::ordered_json& document, const EditSettings& edits);

// One log entry as JSON and back (the entry shapes above).
nlohmann::ordered_json editJson(const TrackEdit& edit);

// INSPECTOR: what the log did to the track `objectId`, oldest first, applied
// edits only:
//   "merged 23 at 412"        it absorbed 23, whose first frame was 412
//   "split at 412: 905"       its entries from frame 412 on became 905
//   "split from 17 at 412"    it is the part of 17 from frame 412 on
std::vector<std::string> trackEditLines(const TrackEditState& state, std::int32_t objectId);

// INSPECTOR: one merge candidate, "-> #23 gap 4 fr 12.5 px" for a track that
// starts after this one ends, "<- #9 gap 3 fr 8.0 px" for one that ends before
// it starts.
std::string candidateLine(const MergeCandidate& candidate);

// The INSPECTOR's lines about a track's edits (trackEditLines) and merge
// candidates, one line each, left out when there is nothing to say:
//   "edits: merged 23 at 412, split at 500: 905"   (the latest three, after
//                                                   "(2 earlier) " when more)
//   "merge candidates: -> #23 gap 4 fr 12.5 px, <- #9 gap 3 fr 8.0 px"
std::vector<std::string> inspectorEditLines(const std::vector<std::string>& edits,
                                            const std::vector<MergeCandidate>& candidates);
