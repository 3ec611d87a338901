// The desktop shell injects one object with an invoke function into the page;
// every command of the shell goes through invokeDesktopCommand.

export type DesktopCommandArgs = Record<string, unknown>;

export interface DesktopCommandChannel {
  invoke(command: string, args: DesktopCommandArgs, options?: DesktopInvokeOptions): Promise<unknown>;
}

export interface DesktopInvokeOptions {
  signal?: AbortSignal;
}

declare global {
  interface Window {
    __QUARVEL_DESKTOP__?: DesktopCommandChannel;
  }
}

export const DESKTOP_UNAVAILABLE_MESSAGE = "Esta función solo está disponible en Quarvel POS Desktop.";

// Carries the shell's failure text unchanged as its message, so pages can show
// it and callers can look for code words such as "offline_scope_mismatch".
export class DesktopCommandError extends Error {
  override readonly name = "DesktopCommandError";
  readonly command: string;

  constructor(command: string, message: string) {
    super(message);
    this.command = command;
  }
}

function commandChannel(): DesktopCommandChannel | undefined {
  if (typeof window === "undefined") return undefined;
  const channel = window.__QUARVEL_DESKTOP__;
  return channel && typeof channel.invoke === "function" ? channel : undefined;
}

export function isDesktopShell(): boolean {
  return commandChannel() !== undefined;
}

function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "object" && failure !== null && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

export async function invokeDesktopCommand<T = unknown>(
  command: string,
  args: DesktopCommandArgs = {},
  options?: DesktopInvokeOptions,
): Promise<T> {
  const channel = commandChannel();
  if (!channel) throw new DesktopCommandError(command, DESKTOP_UNAVAILABLE_MESSAGE);
  try {
    const result = options === undefined ? channel.invoke(command, args) : channel.invoke(command, args, options);
    return (await result) as T;
  } catch (failure) {
    throw new DesktopCommandError(command, failureText(failure));
  }
}
