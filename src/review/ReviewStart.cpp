/*
 * Loads the review file and builds the run review from its settings, passing load problems on as
 * messages.
 */
#include "review/ReviewStart.h"

#include <optional>
#include <utility>

#include "review/ReportCounting.h"

ReviewStart startReview(RunData run, const std::string& reviewPath) {
  ReviewFile file(reviewPath);
  const ReviewLoad loaded = file.load();
  ReviewStart start;
  start.settings = loaded.settings;
  if (loaded.damaged) start.errors.push_back(loaded.message);
  if (!loaded.warning.empty()) start.warnings.push_back(loaded.warning);
  start.framesPerSecond = chooseFrameRate(loaded.settings, run.framesPerSecond, std::nullopt).framesPerSecond;
  start.review = RunReview(std::move(run), loaded.settings, file.path());
  // The object that did the loading is handed over, since it remembers whether a damaged file must
  // be kept aside before the first save.
  start.review.saveChangesTo(std::move(file));
  return start;
}
