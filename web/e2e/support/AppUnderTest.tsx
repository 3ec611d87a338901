// Mounted in place of the page's App while the application entry does not
// render the root component yet.
export { AppRoot as App } from "../../core/entry/AppRoot";
