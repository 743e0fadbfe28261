#include "import/import_session.h"

namespace sonavistor {

void ImportSession::attempt(MeterConnection& meter, const DayRange& range, Progress* progress, QObject* context,
                            Handler done)
{
    runImportAttempt(meter, range, progress, keep_ == Keep::Rows, context,
                     [this, done = std::move(done)](ImportAttempt attempt) {
                         last_ = std::move(attempt);
                         if (last_.outcome != ImportAttempt::Outcome::Imported)
                             ++failed_;
                         done(last_);
                     });
}

bool ImportSession::retryDue() const
{
    return last_.outcome == ImportAttempt::Outcome::BadRecord && failed_ < attempts_;
}

void ImportSession::run(MeterConnection& meter, const DayRange& range, Progress* progress, QObject* context,
                        Handler done)
{
    attempt(meter, range, progress, context, [this, &meter, range, progress, context, done](const ImportAttempt& last) {
        if (retryDue())
            run(meter, range, progress, context, done);
        else
            done(last);
    });
}

}  // namespace sonavistor
