/*
 * Settles a job's fate with one query for its state and document count, and a cancel request if it
 * is still open without a document.
 */
#include "platform/cups_job_recovery.h"

#include <string>

namespace {

// An IPP request about one job of the server's, by its job URI.
ipp_t* job_request(ipp_op_t operation, int job_id)
{
    ipp_t* request = ippNewRequest(operation);
    // The URI only names the job; the request travels over the connection the caller passes in.
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

} // namespace

std::optional<bool> earlier_job_has_the_page(http_t* http, int job_id)
{
    static const char* const wanted[] = { "job-state", "number-of-documents" };
    ipp_t* request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, job_id);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    // cupsDoRequest frees the request, so only the answer is deleted here.
    ipp_t* answer = cupsDoRequest(http, request, "/");
    if (answer == nullptr) {
        return std::nullopt;
    }
    ipp_attribute_t* state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* documents = ippFindAttribute(answer, "number-of-documents", IPP_TAG_INTEGER);
    // A missing state counts as aborted, so the job is neither taken for printed nor cancelled.
    const int job_state = state != nullptr ? ippGetInteger(state, 0) : IPP_JSTATE_ABORTED;
    const bool has_document = documents != nullptr && ippGetInteger(documents, 0) > 0;
    ippDelete(answer);
    // States below cancelled are the unfinished ones; completed is numbered above it and needs its
    // own test.
    const bool alive = job_state < IPP_JSTATE_CANCELED || job_state == IPP_JSTATE_COMPLETED;
    if (alive && has_document) {
        return true;
    }
    if (job_state < IPP_JSTATE_CANCELED) {
        ippDelete(cupsDoRequest(http, job_request(IPP_OP_CANCEL_JOB, job_id), "/"));
    }
    return false;
}
