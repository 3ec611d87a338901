// The window events by which pages talk to the assistant.
/** detail: the page context ({page_id, page_label, cash_draft?}), or null when the page stops publishing it. */
export const CONTEXT_EVENT = "quarvel:assistant-context";
/** detail: {prompt}; opens the chat with the prompt typed in. */
export const OPEN_EVENT = "quarvel:assistant-open";
