// The support assistant "Quarvel AI": the floating chat and the help strip over the shell.
export { AssistantWidget, type AssistantWidgetProps } from "./AssistantWidget";
export { AssistantNudge } from "./AssistantNudge";
/** Opens the chat with a prompt typed in. */
export { openAssistantWith } from "./nudges";
export { CONTEXT_EVENT, OPEN_EVENT } from "./events";
/** The widget's stored record: whether it is hidden and where the launcher sits. */
export { readWidgetRecord, writeWidgetRecord, WIDGET_KEY } from "./placement";
