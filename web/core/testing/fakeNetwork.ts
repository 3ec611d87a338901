import { vi } from "vitest";

// A stand-in for the network at the fetch boundary: routes by method and path,
// records every request, and can drop the connection.

export interface RecordedRequest {
  method: string;
  url: URL;
  path: string;
  headers: Record<string, string>;
  body: unknown;
  cache: RequestCache | undefined;
}

export interface FakeReply {
  status?: number;
  body?: unknown;
  rawBody?: string;
}

type Handler = (request: RecordedRequest) => FakeReply | Promise<FakeReply>;

interface Route {
  method: string;
  path: string;
  handler: Handler;
}

function headerRecord(headers: HeadersInit | undefined): Record<string, string> {
  const record: Record<string, string> = {};
  new Headers(headers).forEach((value, key) => {
    record[key] = value;
  });
  return record;
}

function parseBody(body: BodyInit | null | undefined): unknown {
  if (typeof body !== "string") return undefined;
  try {
    return JSON.parse(body);
  } catch {
    return body;
  }
}

export class FakeNetwork {
  readonly requests: RecordedRequest[] = [];
  offline = false;
  private routes: Route[] = [];

  on(method: string, path: string, reply: FakeReply | Handler): this {
    const handler: Handler = typeof reply === "function" ? reply : () => reply;
    this.routes.unshift({ method: method.toUpperCase(), path, handler });
    return this;
  }

  to(method: string, path: string): RecordedRequest[] {
    return this.requests.filter((r) => r.method === method.toUpperCase() && r.path === path);
  }

  // Requests to the POS service only, leaving out the hosted sign-in traffic.
  serviceRequests(): RecordedRequest[] {
    return this.requests.filter((r) => !r.path.startsWith("/auth/v1/"));
  }

  readonly fetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    const method = (init.method ?? (input instanceof Request ? input.method : "GET")).toUpperCase();
    const request: RecordedRequest = {
      method,
      url,
      path: url.pathname,
      headers: headerRecord(init.headers ?? (input instanceof Request ? input.headers : undefined)),
      body: parseBody(init.body),
      cache: init.cache,
    };
    this.requests.push(request);
    if (this.offline) throw new TypeError("Failed to fetch");
    const route = this.routes.find((r) => r.method === method && r.path === url.pathname);
    if (!route) return new Response(JSON.stringify({ error: { message: `no fake route for ${method} ${url.pathname}` } }), { status: 404 });
    const reply = await route.handler(request);
    const status = reply.status ?? 200;
    if (status === 204) return new Response(null, { status });
    const text = reply.rawBody ?? (reply.body === undefined ? "" : JSON.stringify(reply.body));
    return new Response(text, { status, headers: { "content-type": "application/json" } });
  };
}

export function installFakeNetwork(): FakeNetwork {
  const network = new FakeNetwork();
  network.on("POST", "/auth/v1/logout", { status: 204 });
  vi.stubGlobal("fetch", network.fetch);
  return network;
}
