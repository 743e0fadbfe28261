#include "import/day_list.h"

namespace sonavistor {

DayListOutcome usableRecordCount(MeterConnection& meter, const MeterAnswer<RecordCountReply>& count)
{
    DayListOutcome out;
    out.request = count.result;
    if (!count.answered())
        out.status = DayListStatus::CountFailed;
    else if (!count.value.marked)
        out.status = DayListStatus::NoCountMark;
    else if (count.value.count <= 0)
        out.status = DayListStatus::NoRecords;
    if (out.status != DayListStatus::Ready)
        meter.forgetRecordCount();
    else
        out.days.recordCount = count.value.count;
    return out;
}

void readUsableRecordCount(MeterConnection& meter, QObject* context, DayListHandler done)
{
    meter.forgetRecordCount();
    meter.readRecordCount(context, [&meter, done = std::move(done)](const MeterAnswer<RecordCountReply>& count) {
        done(usableRecordCount(meter, count));
    });
}

void readDayList(MeterConnection& meter, Progress* progress, QObject* context, DayListHandler done)
{
    readUsableRecordCount(meter, context, [&meter, progress, context, done = std::move(done)](DayListOutcome out) {
        if (out.status != DayListStatus::Ready) {
            done(std::move(out));
            return;
        }
        meter.readDayList(progress, context, [done](MeterAnswer<MeterDays> list) {
            DayListOutcome dates;
            dates.request = list.result;
            dates.days = std::move(list.value);
            if (!list.answered())
                dates.status = DayListStatus::DatesFailed;
            done(std::move(dates));
        });
    });
}

}  // namespace sonavistor
