/** Why the field before it is refused, named by `id` in that field's aria-describedby; nothing without a message. */
export function FieldProblem({ id, message }: { id: string; message: string | null }) {
  if (!message) return null;
  return (
    <small id={id} className="field-problem">
      {message}
    </small>
  );
}
