"""boolsplit: find the Boolean expression over binary predictors that splits
observations into the two groups whose responses differ most.

    import boolsplit
    result = boolsplit.search(X, y)           # regression
    result = boolsplit.search(X, time=t, event=d)   # survival
    plan = boolsplit.estimate(X, y)           # candidates per step and the time
    print(result.expression)                  # e.g. "(smoker AND diabetic) OR obese"
    groups = result.evaluate(new_rows)        # 1, 0 or -1 for each row

    model = boolsplit.BoolSplitRegressor().fit(X, y)   # scikit-learn estimators
    model = boolsplit.BoolSplitSurvival().fit(X, y_event_time)

The package calls libboolsplit.so through ctypes; it looks for the library
in the environment variable BOOLSPLIT_LIBRARY, then beside the package, then
in the project's build folder. ``boolsplit.lowlevel`` offers every exported
routine of the library. ``__version__`` is the version stated in the
library's include/boolsplit_version.h (importing the package does not load
the library).
"""

from . import lowlevel
from ._loader import LibraryNotFoundError, library_path, load_library
from ._model import COMPLEMENT_GROUP, EXPRESSION_GROUP, NEITHER, GroupSummary, Model
from ._result import STATUS_TEXT, HullPoint, InputError, SearchError, SearchResult
from ._search import Estimate, estimate, search
from ._estimators import BoolSplitRegressor, BoolSplitSurvival, NotFittedError, survival_target
from ._plot import plot_fit as plot
from ._progress import ProgressDisplay
from ._survival import KaplanMeier, kaplan_meier
from ._validation import (CrossValidation, CvRow, PermutationTest, SizeRow,
                          ValidationCancelled, ValidationError)
from ._version import version as _header_version

if _header_version is not None:
    __version__ = _header_version
else:
    def __getattr__(name):
        # without the version header: the version of the library loaded
        if name == "__version__":
            from ._native import version
            return version()
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

__all__ = ["search", "estimate", "Estimate", "SearchResult", "HullPoint", "Model", "GroupSummary", "SearchError",
           "LibraryNotFoundError", "STATUS_TEXT", "EXPRESSION_GROUP", "COMPLEMENT_GROUP",
           "NEITHER", "InputError", "lowlevel", "load_library", "library_path", "__version__",
           "BoolSplitRegressor", "BoolSplitSurvival", "NotFittedError", "survival_target",
           "KaplanMeier", "kaplan_meier", "plot", "PermutationTest", "CrossValidation", "CvRow",
           "SizeRow", "ValidationError", "ValidationCancelled", "ProgressDisplay"]
